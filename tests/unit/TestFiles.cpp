#include "TestFiles.h"

#include "e2esupport/TextFiles.h"

#include <windows.h>

#include <vector>

namespace {
std::string Convert(const std::string& text, UINT from, UINT to)
{
    if (text.empty())
        return text;
    int wide = MultiByteToWideChar(from, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::vector<wchar_t> w(static_cast<size_t>(wide));
    MultiByteToWideChar(from, 0, text.data(), static_cast<int>(text.size()), w.data(), wide);
    int n = WideCharToMultiByte(to, 0, w.data(), wide, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(to, 0, w.data(), wide, &out[0], n, nullptr, nullptr);
    return out;
}
} // namespace

std::string Utf8ToAnsi(const std::string& utf8) { return Convert(utf8, CP_UTF8, CP_ACP); }
std::string AnsiToUtf8(const std::string& ansi) { return Convert(ansi, CP_ACP, CP_UTF8); }

ScratchFolder::ScratchFolder() : m_folder("ut") {}

ScratchFolder::~ScratchFolder() = default;

std::string ScratchFolder::WriteBytes(const std::string& name, const std::string& bytes) const
{
    m_folder.WriteBytes(name, bytes);
    return File(name);
}

std::string ScratchFolder::WriteAnsi(const std::string& name, const std::string& utf8) const
{
    return WriteBytes(name, Utf8ToAnsi(utf8));
}

std::string ReadFileBytes(const std::string& path) { return e2e::ReadFileBytes(path).value_or(std::string()); }

bool FileExists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

OsVersion TestOsVersion(unsigned long platform, unsigned long major, unsigned long minor, unsigned long build)
{
    OsVersion v;
    v.bValid = true;
    v.nPlatformId = platform;
    v.nMajor = major;
    v.nMinor = minor;
    v.nBuild = build;
    return v;
}
