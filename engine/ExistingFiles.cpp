#include "engine/ExistingFiles.h"

#include "base/Handles.h"
#include "base/AnsiText.h"
#include "engine/FilePathsText.h"

namespace {
bool IsDots(const char* name) { return name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)); }
} // namespace

ExistingFiles::Folder& ExistingFiles::FolderOf(const std::string& path, std::string* name)
{
    size_t slash = path.find_last_of('\\');
    std::string folderPath = slash == std::string::npos ? std::string() : path.substr(0, slash);
    *name = ToLowerAnsi(slash == std::string::npos ? path : path.substr(slash + 1));
    auto inserted = m_folders.emplace(ToLowerAnsi(folderPath), Folder());
    Folder& folder = inserted.first->second;
    if (!inserted.second || folderPath.empty())
        return folder;

    WIN32_FIND_DATAA found;
    UniqueFindHandle find(FindFirstFileA((folderPath + "\\*").c_str(), &found));
    if (!find) {
        // A folder that is not there yet holds nothing; any other failure leaves it unlisted.
        DWORD error = GetLastError();
        folder.bListed = error == ERROR_PATH_NOT_FOUND || error == ERROR_FILE_NOT_FOUND;
        return folder;
    }
    do {
        if (IsDots(found.cFileName))
            continue;
        folder.names.emplace(ToLowerAnsi(found.cFileName), found.dwFileAttributes);
        if (found.cAlternateFileName[0])
            folder.names.emplace(ToLowerAnsi(found.cAlternateFileName), found.dwFileAttributes);
    } while (FindNextFileA(find.get(), &found));
    folder.bListed = GetLastError() == ERROR_NO_MORE_FILES;
    if (!folder.bListed)
        folder.names.clear();
    return folder;
}

bool ExistingFiles::Exists(const std::string& path)
{
    std::string name;
    Folder& folder = FolderOf(path, &name);
    if (!folder.bListed)
        return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
    return folder.names.count(name) != 0;
}

DWORD ExistingFiles::Attributes(const std::string& path)
{
    std::string name;
    Folder& folder = FolderOf(path, &name);
    if (!folder.bListed)
        return GetFileAttributesA(path.c_str());
    auto found = folder.names.find(name);
    return found == folder.names.end() ? INVALID_FILE_ATTRIBUTES : found->second;
}

void ExistingFiles::Add(const std::string& path)
{
    std::string name;
    Folder& folder = FolderOf(path, &name);
    // A listed file keeps what the listing found.
    if (folder.bListed)
        folder.names.emplace(name, INVALID_FILE_ATTRIBUTES);
}
