#include "engine/FilePathsText.h"

#include <windows.h>

bool LooksLikeWideText(const void* text)
{
    if (!text)
        return false;
    const unsigned char* bytes = static_cast<const unsigned char*>(text);
    return bytes[0] != 0 && bytes[0] < 0x80 && bytes[1] == 0;
}

std::string NarrowPathText(const void* text)
{
    if (!text)
        return std::string();
    if (!LooksLikeWideText(text))
        return static_cast<const char*>(text);
    const wchar_t* wide = static_cast<const wchar_t*>(text);
    int n = WideCharToMultiByte(CP_ACP, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    if (n <= 1)
        return std::string();
    std::string narrow(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_ACP, 0, wide, -1, &narrow[0], n, nullptr, nullptr);
    narrow.resize(static_cast<size_t>(n - 1));
    return narrow;
}

