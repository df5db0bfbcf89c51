#include "ScreenPicture.h"

#include "PictureFiles.h"
#include "UniqueHandle.h"

#include <cstring>
#include <vector>

namespace testdriver {
namespace {

struct ScreenDcTraits {
    static HDC Invalid() { return nullptr; }
    static bool IsValid(HDC h) { return h != nullptr; }
    static void Close(HDC h) { ReleaseDC(nullptr, h); }
};
struct MemoryDcTraits {
    static HDC Invalid() { return nullptr; }
    static bool IsValid(HDC h) { return h != nullptr; }
    static void Close(HDC h) { DeleteDC(h); }
};
struct GdiObjectTraits {
    static HGDIOBJ Invalid() { return nullptr; }
    static bool IsValid(HGDIOBJ h) { return h != nullptr; }
    static void Close(HGDIOBJ h) { DeleteObject(h); }
};

std::string Failure(const char* what) { return std::string(what) + ", error " + std::to_string(GetLastError()); }

} // namespace

PictureResult SaveWindowPicture(HWND window, const std::wstring& path)
{
    PictureResult result;
    RECT rect = {};
    if (!GetWindowRect(window, &rect))
        return {Failure("cannot read the window's rectangle"), ""};
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    if (width <= 0 || height <= 0)
        return {"the window has no area", ""};

    UniqueHandle<HDC, ScreenDcTraits> screen(GetDC(nullptr));
    if (!screen)
        return {Failure("cannot reach the screen"), ""};
    UniqueHandle<HDC, MemoryDcTraits> memory(CreateCompatibleDC(screen.get()));
    if (!memory)
        return {Failure("cannot make a drawing context"), ""};
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height; // bottom-up, as a BMP file keeps its rows
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    UniqueHandle<HGDIOBJ, GdiObjectTraits> bitmap(
        CreateDIBSection(screen.get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!bitmap || !bits)
        return {Failure("cannot make a bitmap"), ""};
    HGDIOBJ previous = SelectObject(memory.get(), bitmap.get());
    const BOOL copied = BitBlt(memory.get(), 0, 0, width, height, screen.get(), rect.left, rect.top, SRCCOPY);
    SelectObject(memory.get(), previous);
    if (!copied)
        result.blankBecause = Failure("cannot copy the screen");
    GdiFlush();

    std::vector<unsigned char> pixels(BmpRowBytes(width) * height);
    std::memcpy(pixels.data(), bits, pixels.size());
    const std::vector<unsigned char> content = BmpFile(width, height, pixels);
    UniqueFile file(
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file)
        return {Failure("cannot create the file"), ""};
    DWORD written = 0;
    if (!WriteFile(file.get(), content.data(), static_cast<DWORD>(content.size()), &written, nullptr) ||
        written != content.size())
        return {Failure("cannot write the file"), ""};
    return result;
}

} // namespace testdriver
