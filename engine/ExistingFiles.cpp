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
        Entry entry;
        entry.dwAttributes = found.dwFileAttributes;
        entry.bExists = true;
        folder.names.emplace(ToLowerAnsi(found.cFileName), entry);
        if (found.cAlternateFileName[0])
            folder.names.emplace(ToLowerAnsi(found.cAlternateFileName), entry);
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
    auto found = folder.names.find(name);
    return found != folder.names.end() && found->second.bExists;
}

DWORD ExistingFiles::Attributes(const std::string& path)
{
    std::string name;
    Folder& folder = FolderOf(path, &name);
    if (!folder.bListed)
        return GetFileAttributesA(path.c_str());
    auto found = folder.names.find(name);
    return found == folder.names.end() ? INVALID_FILE_ATTRIBUTES : found->second.dwAttributes;
}

void ExistingFiles::Add(const std::string& path)
{
    std::string name;
    Folder& folder = FolderOf(path, &name);
    // A listed file keeps what the listing found.
    if (folder.bListed)
        folder.names[name].bExists = true;
}

bool ExistingFiles::MarkTouched(const std::string& path)
{
    std::string name;
    Folder& folder = FolderOf(path, &name);
    // Also in a folder that could not be listed: there the entry says nothing of existence.
    Entry& entry = folder.names[name];
    if (entry.bTouched)
        return false;
    entry.bTouched = true;
    return true;
}

bool ExistingFiles::IsTouched(const std::string& path)
{
    std::string name;
    Folder& folder = FolderOf(path, &name);
    auto found = folder.names.find(name);
    return found != folder.names.end() && found->second.bTouched;
}
