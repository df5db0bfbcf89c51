#include "TestFiles.h"

#include "engine/FolderRemoval.h"

#include <windows.h>

#include <fstream>
#include <sstream>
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

ScratchFolder::ScratchFolder()
{
    char temp[MAX_PATH], name[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    GetTempFileNameA(temp, "ut", 0, name);
    DeleteFileA(name);
    CreateDirectoryA(name, nullptr);
    m_path = name;
}

ScratchFolder::~ScratchFolder() { RemoveFolderTree(m_path, kRemoveAll, FolderExclusions()); }

std::string ScratchFolder::WriteBytes(const std::string& name, const std::string& bytes) const
{
    std::string path = File(name);
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    return path;
}

std::string ScratchFolder::WriteAnsi(const std::string& name, const std::string& utf8) const
{
    return WriteBytes(name, Utf8ToAnsi(utf8));
}

std::string ReadFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool FileExists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }
