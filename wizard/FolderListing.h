#pragma once
#include <windows.h>

#include <string>
#include <vector>

// The rules the folder tree lists a folder by.

// One entry of a folder as the system enumerates it.
struct FolderEntry {
    std::string strName;
    DWORD dwAttributes = 0;
};

bool IsDotEntry(const std::string& name);

// What the tree shows of a folder: its subfolders, then (with files) its plain files, each in
// name order without regard to case.
struct FolderListing {
    std::vector<std::string> folders;
    std::vector<std::string> files;
};
FolderListing ListingOf(const std::vector<FolderEntry>& entries, bool showFiles);

// Orders names without regard to case; names equal that way keep their order.
void SortNamesWithoutCase(std::vector<std::string>& names);

// A folder is worth an expand button when it holds a subfolder, or, with files, a file that is
// not hidden.
bool HasContent(const std::vector<FolderEntry>& entries, bool showFiles);

// "root\" for any root that lacks the trailing backslash; empty stays empty.
std::string WithTrailingBackslash(const std::string& root);

// The texts of an item and its ancestors, top first, joined with "\".
std::string JoinItemTexts(const std::vector<std::string>& texts);

// The folder an item stands for: with the root as an item of its own the top text is the full
// root path already; otherwise the texts lie below the root.
std::string ItemFolderPath(const std::string& root, bool rootShown, const std::vector<std::string>& texts);
