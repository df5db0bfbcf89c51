#pragma once
#include <windows.h>

#include <string>
#include <unordered_map>

// Which files exist in the folders a commit copies into, each folder listed once. Under Wine a
// lookup of a name that is not there reads the whole folder, so asking the file system for every
// new file of a large queue costs the square of the count. The commit's own copies are added
// as they start; a folder that cannot be listed completely is asked per file instead.
class ExistingFiles {
public:
    bool Exists(const std::string& path);
    // The attributes the listing found; INVALID_FILE_ATTRIBUTES for a file it did not see or
    // that the commit added. An unlisted folder is asked per file.
    DWORD Attributes(const std::string& path);
    void Add(const std::string& path);

private:
    struct Folder {
        bool bListed = false;
        // Lower case, long and short forms, with their attributes.
        std::unordered_map<std::string, DWORD> names;
    };
    Folder& FolderOf(const std::string& path, std::string* name);

    std::unordered_map<std::string, Folder> m_folders; // by lower-case folder path
};
