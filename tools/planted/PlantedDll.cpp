// Stands in for a DLL that someone put beside a program under a system DLL's name. Whenever a
// process loads it, it appends that program's path as a line to the marker file
// "<its own file name>.loaded" (in small letters: the loader names a module as it was asked
// for), in the folder that PLANTED_DLL_MARKERS names, else beside itself. Only kernel32 is
// used, so that the DLL loads nothing by itself.
#include "base/Handles.h"

#include <windows.h>

#include <cstring>

namespace {
void LeaveMarker(HINSTANCE self)
{
    char own[MAX_PATH] = "";
    DWORD n = GetModuleFileNameA(self, own, MAX_PATH);
    if (n == 0 || n >= MAX_PATH)
        return;
    const char* slash = std::strrchr(own, '\\');
    const char* name = slash ? slash + 1 : own;

    char marker[2 * MAX_PATH + 16] = "";
    DWORD folder = GetEnvironmentVariableA("PLANTED_DLL_MARKERS", marker, MAX_PATH);
    if (folder == 0 || folder >= MAX_PATH) {
        std::memcpy(marker, own, static_cast<size_t>(name - own));
        marker[name - own] = '\0';
    } else if (marker[folder - 1] != '\\') {
        std::strcat(marker, "\\");
    }
    char* markerName = marker + std::strlen(marker);
    std::strcat(marker, name);
    for (char* c = markerName; *c; ++c)
        if (*c >= 'A' && *c <= 'Z')
            *c = static_cast<char>(*c - 'A' + 'a');
    std::strcat(marker, ".loaded");

    char program[MAX_PATH + 2] = "";
    DWORD length = GetModuleFileNameA(nullptr, program, MAX_PATH);
    if (length >= MAX_PATH)
        length = 0;
    program[length++] = '\r';
    program[length++] = '\n';

    UniqueFile file(CreateFileA(marker, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD written = 0;
    if (file)
        WriteFile(file.get(), program, length, &written, nullptr);
}
} // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE self, DWORD reason, LPVOID) noexcept
{
    if (reason == DLL_PROCESS_ATTACH)
        LeaveMarker(self);
    return TRUE;
}
