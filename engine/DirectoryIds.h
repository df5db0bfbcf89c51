#pragma once
#include <string>

class Component;

// Custom directory ids the component scripts name their folders by.
enum DirectoryId : unsigned {
    kDirIdComponent = 65600,    // the component's own folder
    kDirIdDestination = 65601,  // the product's destination folder
    kDirIdDistribution = 65602, // placeholder only: the distribution's folder
};

// A child's folder: the parent's, one backslash unless it already ends in one (or "/"), and the
// name without one leading backslash; the parent alone when the name is empty.
std::string JoinComponentFolder(const std::string& parent, const std::string& name);

// Where a component's files go below `destination`: every ancestor's folder name and its own,
// joined as above, outermost first. The root adds nothing (its folder slot holds the product
// subfolder until the ids are set), so this holds before and after SetDirectoryIds.
std::string ComponentFolderBelow(const std::string& destination, const Component& component);

// "%<id>%".
std::string PlaceholderOf(unsigned id);

// Every occurrence of `from` replaced, left to right, without rescanning what was put in.
std::string ReplaceAll(const std::string& text, const std::string& from, const std::string& to);
