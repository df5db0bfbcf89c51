#pragma once
#include <string>
#include <vector>

class Component;

// What the last page lists: the components the run installs and those it removes, each on its own
// line ("\r\n" between them), indented by one tab a level below the root.
struct SummaryLists {
    std::string strInstall;
    std::string strRemove;
};

// Walks the children of `root` for operation mode `mode`: a reinstall lists what is installed now,
// a removal of everything removes what is installed now, any other mode installs what is selected
// and not installed and removes what is installed and not selected. A hidden component adds no
// line; its children take its place one level up.
SummaryLists BuildSummaryLists(const Component& root, int mode);

// Everything the summary text is made of.
struct SummaryInput {
    int nMode = 1;
    std::string strModeName; // the setup type's text (empty for an unknown mode)
    std::string strDestination;
    SummaryLists lists;
    bool bHasLinkGroup = false;
    std::string strStartMenuFolder; // of the first link group
    bool bDesktop = false;          // the first link group's desktop choice
    bool bMaintenance = false;
    bool bHideDesktopShortcut = false; // [Settings] has "HideDesktopShortcut"
};

// The summary of the last page, from the string table's texts.
std::string BuildSummaryText(const SummaryInput& input);

// `format` with its "%s" replaced by `values` in order, in one pass (a value holding "%s" stays as
// it is), whatever their length; a "%s" without a value becomes empty.
std::string FillPlaceholders(const std::string& format, const std::vector<std::string>& values);

class Installer;
// The summary's parts as the run's record holds them now (the setup script's [Settings] says
// whether the desktop line is shown).
SummaryInput SummaryInputFor(Installer& installer);
