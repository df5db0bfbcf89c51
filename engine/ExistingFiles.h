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
    // A file the run has saved or created: each is saved once, as it was before the run. False
    // when it was marked already. Kept with the listing, so that a large commit holds no second
    // copy of every path.
    bool MarkTouched(const std::string& path);
    bool IsTouched(const std::string& path);

private:
    struct Entry {
        DWORD dwAttributes = INVALID_FILE_ATTRIBUTES;
        bool bExists = false; // found by the listing or added by the commit (else only marked)
        bool bTouched = false;
    };
    struct Folder {
        bool bListed = false;
        // Lower case, long and short forms.
        std::unordered_map<std::string, Entry> names;
    };
    Folder& FolderOf(const std::string& path, std::string* name);

    std::unordered_map<std::string, Folder> m_folders; // by lower-case folder path
};
