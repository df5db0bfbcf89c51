#pragma once
#include <string>
#include <vector>

// Flags of RemoveFolderTree.
enum RemoveFolderFlags : unsigned {
    kRemoveSelf = 1,       // the folder itself at the end
    kRemoveFiles = 2,      // every file in the folder
    kRemoveEmptySubs = 4,  // empty sub-folders, without descending
    kRemoveRecursive = 8,  // descend, removing each sub-folder with these flags plus kRemoveSelf
    kRemoveContinue = 16,  // go on after a failure
    kRemoveAll = 31,
};

// Paths that must survive a removal (the running setup program, the current log).
class FolderExclusions {
public:
    FolderExclusions() = default;
    explicit FolderExclusions(std::vector<std::string> paths);

    bool IsExcluded(const std::string& path) const;
    bool IsAncestorOfExcluded(const std::string& path) const;

private:
    std::vector<std::string> m_paths; // normalised
};

// Drive, folder, name and extension recombined, so that equal paths compare equal.
std::string NormalizePath(const std::string& path);

bool IsFolderEmpty(const std::string& folder, const FolderExclusions& exclusions);
bool RemoveFolderTree(const std::string& folder, unsigned flags, const FolderExclusions& exclusions);
