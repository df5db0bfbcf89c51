/*
 * Sorts a folder's raw entries into what a tree shows, and builds paths from item texts. ListingOf
 * and HasContent judge files differently: the first lists hidden ones, the second does not count
 * them. The path functions only join strings and never touch the disk.
 */
#include "wizard/FolderListing.h"

#include <algorithm>

bool IsDotEntry(const std::string& name) { return name == "." || name == ".."; }

FolderListing ListingOf(const std::vector<FolderEntry>& entries, bool showFiles)
{
    FolderListing listing;
    for (const FolderEntry& entry : entries) {
        if (IsDotEntry(entry.strName))
            continue;
        if (entry.dwAttributes & FILE_ATTRIBUTE_DIRECTORY)
            listing.folders.push_back(entry.strName);
        else if (showFiles)
            listing.files.push_back(entry.strName);
    }
    SortNamesWithoutCase(listing.folders);
    SortNamesWithoutCase(listing.files);
    return listing;
}

void SortNamesWithoutCase(std::vector<std::string>& names)
{
    // lstrcmpiA compares by the user's locale, not by byte values.
    std::stable_sort(names.begin(), names.end(), [](const std::string& left, const std::string& right) {
        return lstrcmpiA(left.c_str(), right.c_str()) < 0;
    });
}

bool HasContent(const std::vector<FolderEntry>& entries, bool showFiles)
{
    for (const FolderEntry& entry : entries) {
        if (IsDotEntry(entry.strName))
            continue;
        if (entry.dwAttributes & FILE_ATTRIBUTE_DIRECTORY)
            return true;
        if (showFiles && !(entry.dwAttributes & FILE_ATTRIBUTE_HIDDEN))
            return true;
    }
    return false;
}

std::string WithTrailingBackslash(const std::string& root)
{
    // Empty must stay empty, as ItemFolderPath puts the result in front of texts that may begin
    // with a drive such as "C:\".
    if (root.empty() || root.back() == '\\')
        return root;
    return root + "\\";
}

std::string JoinItemTexts(const std::vector<std::string>& texts)
{
    std::string path;
    for (const std::string& text : texts) {
        // A drive text ends in a backslash already: {"C:\", "Tools"} gives "C:\Tools", without a
        // doubled one.
        if (!path.empty() && path.back() != '\\')
            path += '\\';
        path += text;
    }
    return path;
}

std::string ItemFolderPath(const std::string& root, bool rootShown, const std::vector<std::string>& texts)
{
    std::string joined = JoinItemTexts(texts);
    return rootShown ? joined : WithTrailingBackslash(root) + joined;
}
