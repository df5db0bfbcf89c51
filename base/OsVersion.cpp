/*
 * Takes one record of the running Windows from GetVersionExA and answers questions from its
 * fields. Query fills the record; the other functions take it as an argument, so they can be given
 * a made-up system as well. Only IsWinsock2Present may go beyond the record and load a library. A
 * failed query leaves bValid false, which the support and component checks answer with no.
 */
#include "base/OsVersion.h"

#include "base/SystemLibrary.h"

#include <windows.h>
#include <winsock.h>

bool OsVersion::IsNT() const { return nPlatformId == VER_PLATFORM_WIN32_NT; }
bool OsVersion::Is9x() const { return nPlatformId == VER_PLATFORM_WIN32_WINDOWS; }

OsVersion OsVersion::Query()
{
    OsVersion v;
    OSVERSIONINFOA info = {};
    info.dwOSVersionInfoSize = sizeof info;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    if (!GetVersionExA(&info))
        return v;
#pragma GCC diagnostic pop
    v.bValid = true;
    v.nPlatformId = info.dwPlatformId;
    v.nMajor = info.dwMajorVersion;
    v.nMinor = info.dwMinorVersion;
    v.nBuild = info.dwBuildNumber;
    v.bWin32s = info.dwPlatformId == VER_PLATFORM_WIN32s;
    return v;
}

bool IsOsSupported(const OsVersion& v)
{
    if (!v.bValid)
        return false;
    if (v.Is9x()) {
        if (v.nMajor > 4)
            return true;
        if (v.nMajor == 4 && v.nMinor > 10)
            return true;
        // Windows 98 and 98 SE both report 4.10, so the build decides: 1998 is refused, 2222
        // passes. The 95 family repeats the version in the build's high word, hence the mask.
        if (v.nMajor == 4 && v.nMinor == 10)
            return (v.nBuild & 0xFFFF) >= 2222;
        return false;
    }
    if (v.IsNT())
        return v.nMajor >= 4;
    return false;
}

std::string OsSectionSuffix(const OsVersion& v)
{
    if (v.IsNT())
        return ".nt";
    if (v.Is9x())
        return ".win";
    return std::string();
}

bool IsVersionAtLeast(const OsVersion& v, unsigned long major, unsigned long minor, unsigned long build)
{
    // The first part that differs decides: 5.0 is at least 4.10 although its minor number is
    // lower. The build counts only when major and minor are both equal.
    if (v.nMajor != major)
        return v.nMajor > major;
    if (v.nMinor != minor)
        return v.nMinor > minor;
    return (v.nBuild & 0xFFFF) >= build;
}

bool IsWinsock2Present(const OsVersion& v)
{
    if (!v.bValid || v.bWin32s)
        return false;
    if (!v.Is9x() || v.nMajor >= 4)
        return true;
    UniqueLibrary sockets = LoadSystemLibrary("wsock32.dll");
    if (!sockets)
        return false;
    using StartupFn = int(WINAPI*)(WORD, LPWSADATA);
    using CleanupFn = int(WINAPI*)();
    auto startup = GetProcAddressAs<StartupFn>(sockets.get(), "WSAStartup");
    auto cleanup = GetProcAddressAs<CleanupFn>(sockets.get(), "WSACleanup");
    if (!startup)
        return false;
    WSADATA data = {};
    bool present;
    if (startup(MAKEWORD(2, 2), &data) != 0) {
        present = true;
    } else {
        present = LOBYTE(data.wVersion) >= 2 || HIBYTE(data.wVersion) >= 2;
        if (cleanup)
            cleanup();
    }
    return present;
}

bool IsHtmlHelpPresent(const OsVersion& v)
{
    if (!v.bValid)
        return false;
    if (v.bWin32s || v.Is9x())
        return v.nMajor >= 4;
    if (v.IsNT())
        return v.nMajor >= 5;
    return true;
}
