#include "base/FolderRemoval.h"

#include "base/Prompt.h"
#include "base/SafeMode.h"
#include "base/Handles.h"

#include <cstdio>
#include <cstdlib>

namespace {
bool IsDots(const char* name) { return name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)); }

std::string Join(const std::string& folder, const char* name)
{
    std::string path = folder;
    if (!path.empty() && path.back() != '\\')
        path += '\\';
    return path + name;
}

bool StartsWithNoCase(const std::string& text, const std::string& prefix)
{
    return text.size() >= prefix.size() && CompareStringA(LOCALE_SYSTEM_DEFAULT, NORM_IGNORECASE, text.data(),
                                                          static_cast<int>(prefix.size()), prefix.data(),
                                                          static_cast<int>(prefix.size())) == CSTR_EQUAL;
}

bool AskSafeModeRemoval(const std::string& folder)
{
    if (!IsSafeMode())
        return true;
    char text[1024];
    std::snprintf(text, sizeof text, "SetupRemoveDirectory \"%s\" ?", folder.c_str());
    OutputDebugStringA(text);
    OutputDebugStringA("\n");
    PromptQuestion question;
    question.strText = text;
    question.strCaption = "SAFE MODE";
    question.nButtons = MB_YESNO;
    return RunPrompt().Ask(question) == IDYES;
}

// Calls visit(path, isFolder) for each entry of the folder but "." and "..", until it answers
// false. False when the folder cannot be listed or the visit was stopped.
template <typename Visit>
bool ForEachEntry(const std::string& folder, Visit visit)
{
    WIN32_FIND_DATAA entry;
    UniqueFindHandle find(FindFirstFileA(Join(folder, "*.*").c_str(), &entry));
    if (!find)
        return false;
    do {
        if (!IsDots(entry.cFileName) &&
            !visit(Join(folder, entry.cFileName), (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0))
            return false;
    } while (FindNextFileA(find.get(), &entry));
    return true;
}

bool RemoveTree(const std::string& folder, unsigned flags, const FolderExclusions& exclusions)
{
    if (exclusions.IsExcluded(folder))
        return true;
    bool result = true;
    bool walked = ForEachEntry(folder, [&](const std::string& path, bool isFolder) {
        bool excluded = exclusions.IsExcluded(path);
        bool outcome = true;
        if (!isFolder || excluded) {
            if ((flags & kRemoveFiles) && !excluded) {
                SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
                outcome = DeleteFileA(path.c_str()) != FALSE;
            }
        } else if (flags & kRemoveRecursive) {
            outcome = RemoveTree(path, flags | kRemoveSelf, exclusions);
        } else if ((flags & kRemoveEmptySubs) && !exclusions.IsAncestorOfExcluded(path)) {
            // The ordinary removal: it takes the sub-folder only when it is empty.
            outcome = RemoveDirectoryA(path.c_str()) != FALSE;
        }
        if (!outcome)
            result = false;
        return outcome || (flags & kRemoveContinue) != 0;
    });
    if (!walked)
        return false;
    if ((flags & kRemoveSelf) && !exclusions.IsAncestorOfExcluded(folder))
        result = RemoveDirectoryA(folder.c_str()) != FALSE;
    return result;
}
} // namespace

std::string NormalizePath(const std::string& path)
{
    char drive[_MAX_DRIVE], dir[_MAX_DIR], name[_MAX_FNAME], ext[_MAX_EXT];
    if (path.size() >= MAX_PATH)
        return path;
    _splitpath(path.c_str(), drive, dir, name, ext);
    char joined[MAX_PATH];
    _makepath(joined, drive, dir, name, ext);
    return joined;
}

FolderExclusions::FolderExclusions(std::vector<std::string> paths)
{
    for (auto& p : paths)
        m_paths.push_back(NormalizePath(p));
}

bool FolderExclusions::IsExcluded(const std::string& path) const
{
    std::string normal = NormalizePath(path);
    for (auto& p : m_paths)
        if (lstrcmpiA(p.c_str(), normal.c_str()) == 0)
            return true;
    return false;
}

bool FolderExclusions::IsAncestorOfExcluded(const std::string& path) const
{
    for (auto& p : m_paths)
        if (StartsWithNoCase(p, path))
            return true;
    return false;
}

bool IsFolderEmpty(const std::string& folder, const FolderExclusions& exclusions)
{
    if (exclusions.IsExcluded(folder))
        return true;
    // Anything but an excluded path or a folder leading to one is content.
    return ForEachEntry(folder, [&](const std::string& path, bool isFolder) {
        return exclusions.IsExcluded(path) || (isFolder && exclusions.IsAncestorOfExcluded(path));
    });
}

bool RemoveFolderTree(const std::string& folder, unsigned flags, const FolderExclusions& exclusions)
{
    if (!AskSafeModeRemoval(folder))
        return false;
    return RemoveTree(folder, flags, exclusions);
}
