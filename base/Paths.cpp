#include "base/Paths.h"

#include "base/AnsiText.h"
#include "base/ModulePath.h"
#include "base/SystemLibrary.h"

#include <vector>

std::string FolderOfPath(const std::string& path)
{
    size_t slash = path.find_last_of('\\');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

bool PathExists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

bool IsExistingFile(const std::string& path)
{
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

std::string TrimTrailingSeparators(std::string path)
{
    while (!path.empty() && (path.back() == ' ' || path.back() == '/' || path.back() == '\\'))
        path.pop_back();
    return path;
}

namespace {
// Where the path's first folder starts: after "C:\" or after the server and share of "\\server\share\".
size_t FirstFolderStart(const std::string& path)
{
    if (path.size() >= 2 && path[1] == ':')
        return path.size() > 2 && (path[2] == '\\' || path[2] == '/') ? 3 : 2;
    if (path.compare(0, 2, "\\\\") == 0)
        return 2;
    return 0;
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// The part of a full path no folder level can be taken from: "X:\" or "\\server\share".
size_t RootLength(const std::string& path)
{
    if (path.size() >= 2 && path[1] == ':')
        return path.size() >= 3 && path[2] == '\\' ? 3 : 2;
    if (path.compare(0, 2, "\\\\") != 0)
        return 0;
    size_t server = path.find('\\', 2);
    if (server == std::string::npos)
        return path.size();
    size_t share = path.find('\\', server + 1);
    return share == std::string::npos ? path.size() : share;
}

std::string FullPathOf(const std::string& path)
{
    DWORD size = GetFullPathNameA(path.c_str(), 0, nullptr, nullptr);
    if (size == 0)
        return path;
    std::vector<char> buffer(size + 1, 0);
    DWORD n = GetFullPathNameA(path.c_str(), size + 1, buffer.data(), nullptr);
    if (n == 0 || n > size)
        return path;
    return std::string(buffer.data(), n);
}


// A folder that does not exist yet still gets the long form of the part of it that does, so
// that it is recorded as it will later be found.
std::string WithLongExistingPart(const std::string& full)
{
    size_t root = RootLength(full);
    std::string existing = full;
    std::string rest;
    while (existing.size() > root && GetFileAttributesA(existing.c_str()) == INVALID_FILE_ATTRIBUTES) {
        size_t cut = existing.find_last_of('\\');
        if (cut == std::string::npos || cut < root)
            return full;
        rest.insert(0, existing, cut, std::string::npos);
        existing.erase(cut);
    }
    if (existing.size() <= root)
        return full;
    std::string longForm = LongPathOf(existing);
    return longForm.empty() ? full : longForm + rest;
}
} // namespace

std::string LongPathOf(const std::string& path)
{
    using GetLongPathNameFn = DWORD(WINAPI*)(LPCSTR, LPSTR, DWORD);
    // Windows NT 4.0 has none: there a path keeps the spelling it was given in.
    static const auto getLongPathName =
        GetProcAddressAs<GetLongPathNameFn>(GetModuleHandleA("kernel32.dll"), "GetLongPathNameA");
    if (!getLongPathName)
        return std::string();
    DWORD size = getLongPathName(path.c_str(), nullptr, 0);
    if (size == 0)
        return std::string();
    std::vector<char> buffer(size + 1, 0);
    DWORD n = getLongPathName(path.c_str(), buffer.data(), size + 1);
    if (n == 0 || n > size)
        return std::string();
    return std::string(buffer.data(), n);
}

std::string NormalizeFolderPath(const std::string& path)
{
    std::string text = TrimTrailingSeparators(path);
    if (text.empty()) {
        // Nothing but separators is the current drive's root; nothing at all stays nothing.
        if (path.find_first_of("\\/") == std::string::npos)
            return std::string();
        text = "\\";
    }
    // "X:" alone would be that drive's current folder; as a folder of its own it is the root.
    if (text.size() == 2 && text[1] == ':')
        text += '\\';
    std::string full = FullPathOf(text);
    size_t root = RootLength(full);
    // The system drops trailing dots and spaces of a name; so must the comparison.
    while (full.size() > root && (IsSeparator(full.back()) || full.back() == '.' || full.back() == ' '))
        full.pop_back();
    return WithLongExistingPart(full);
}

bool IsSameFolder(const std::string& a, const std::string& b)
{
    std::string first = NormalizeFolderPath(a), second = NormalizeFolderPath(b);
    return !first.empty() && ToLowerAnsi(first) == ToLowerAnsi(second);
}

std::vector<std::string> FolderLevels(const std::string& path)
{
    std::vector<std::string> levels;
    for (size_t i = FirstFolderStart(path); i <= path.size(); ++i) {
        if (i == path.size() || path[i] == '\\' || path[i] == '/') {
            std::string level = path.substr(0, i);
            if (!level.empty() && level.back() != '\\' && level.back() != '/' && level.size() > FirstFolderStart(path))
                levels.push_back(level);
        }
    }
    return levels;
}

std::string JoinPath(const std::string& folder, const std::string& name)
{
    size_t skip = 0;
    while (skip < name.size() && IsSeparator(name[skip]))
        ++skip;
    if (skip == name.size())
        return folder;
    std::string path = folder;
    if (!path.empty() && !IsSeparator(path.back()))
        path += '\\';
    return path.append(name, skip, std::string::npos);
}

std::string RunningProgramPath() { return ModulePath(); }
