/*
 * Holds the decisions of the wizard's pages as plain functions of their arguments, apart from any
 * window. The page functions return 0 for the following page of the list or a template id to jump
 * to; the others give a starting setup type or build and check a shortcuts folder.
 */
#include "wizard/PageChoices.h"

#include "components/Component.h"
#include "resources/resource.h"

#include <cstring>

int DestinationNextPage(bool hasVisibleComponents) { return hasVisibleComponents ? IDD_SETUP_TYPE : IDD_SHELL_LINKS; }

int DefaultSetupType(unsigned allowedTypes)
{
    // Tests single bits in order of preference: minimal and custom together give minimal.
    if (allowedTypes & kSetupTypical)
        return kSetupTypical;
    if (allowedTypes & kSetupMinimal)
        return kSetupMinimal;
    return kSetupCustom;
}

// Compares the whole value, not a bit: custom beside minimal still gives typical.
int SkippedSetupType(unsigned allowedTypes) { return allowedTypes == kSetupCustom ? kSetupCustom : kSetupTypical; }

int SetupTypeNextPage(int setupType) { return setupType == kSetupCustom ? 0 : IDD_SHELL_LINKS; }

int SkippedSetupTypeNextPage(unsigned allowedTypes) { return allowedTypes == kSetupCustom ? 0 : IDD_SHELL_LINKS; }

int ShellLinksNextPage(bool hasDisplayedPrograms) { return hasDisplayedPrograms ? 0 : IDD_FINISH; }

MaintenanceChoice DefaultMaintenanceChoice(size_t componentCount, bool hasVisibleComponents)
{
    // Two components or fewer never offer add/remove, even with a visible one among them.
    if (componentCount <= 2 || !hasVisibleComponents)
        return {false, kSetupRemoveAll};
    return {true, kSetupAddRemove};
}

int MaintenanceNextPage(int setupType) { return setupType == kSetupAddRemove ? 0 : IDD_FINISH; }

std::string ShellLinksFolderText(const std::string& selectedFolder, const std::string& leafName)
{
    return selectedFolder.empty() ? leafName : selectedFolder + "\\" + leafName;
}

bool IsStartMenuFolderName(const std::string& folder)
{
    if (folder.empty() || FolderEscapeOf(folder) != FolderEscape::kNone)
        return false;
    // The cast keeps letters above 127 from turning negative and failing as control characters.
    for (char c : folder)
        if (static_cast<unsigned char>(c) < 32 || std::strchr("<>:\"/|?*", c))
            return false;
    // Every level needs a name, and Windows would cut a trailing dot or space off one.
    size_t start = folder.front() == '\\' ? 1 : 0;
    // One backslash at either end is left out: "Tools\Sub\" is checked as "Tools\Sub". A lone "\"
    // leaves nothing and is refused.
    size_t stop = folder.size() > start && folder.back() == '\\' ? folder.size() - 1 : folder.size();
    if (stop <= start)
        return false;
    const std::string levels = folder.substr(start, stop - start);
    size_t begin = 0;
    while (true) {
        const size_t end = levels.find('\\', begin);
        const std::string name = levels.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
        // An empty name comes from doubled backslashes, as in "A\\B".
        if (name.empty() || name.back() == '.' || name.back() == ' ')
            return false;
        if (end == std::string::npos)
            return true;
        begin = end + 1;
    }
}
