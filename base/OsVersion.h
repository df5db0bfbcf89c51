#pragma once
#include <string>

// The running Windows as the system reports it, asked once when the installer record is built.
struct OsVersion {
    bool bValid = false;
    unsigned long nPlatformId = 0; // VER_PLATFORM_WIN32s / _WINDOWS / _NT
    unsigned long nMajor = 0;
    unsigned long nMinor = 0;
    unsigned long nBuild = 0; // as reported; rules use its low 16 bits
    bool bWin32s = false;

    bool IsNT() const;
    bool Is9x() const;

    static OsVersion Query();
};

// Windows 98 SE, ME and every NT from 4.0 on.
bool IsOsSupported(const OsVersion& v);

// ".nt" on NT, ".win" on the 95 family, empty elsewhere.
std::string OsSectionSuffix(const OsVersion& v);

// True when the system is not older than major.minor.build (build compared on its low 16 bits).
bool IsVersionAtLeast(const OsVersion& v, unsigned long major, unsigned long minor, unsigned long build);

// Windows Sockets 2 and the HTML help runtime, judged from the version (and, on old 95-family
// systems, by asking wsock32.dll).
bool IsWinsock2Present(const OsVersion& v);
bool IsHtmlHelpPresent(const OsVersion& v);
