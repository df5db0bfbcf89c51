/*
 * Holds the tables of script keys the checker knows, and the reasoning that puts an invalid
 * component selection into words. The key lookups scan constant tables without regard to case, so
 * they keep no state and can be called in any order. SelectionProblem and ChildrenProblem call
 * each other to walk a component tree depth first. They read the selection flags as they stand at
 * the call, so the caller has to set the selection before asking.
 */
#include "CheckRules.h"

#include "components/Component.h"

#include <windows.h>

namespace {
// The shift equals the field number and bit 0 stays unused: field 3 is 1u << 3, the same shift
// CheckSettingsLine makes from its loop counter. That loop ends at 6, so a mask for a higher field
// needs a longer loop as well.
const unsigned kF1 = 1u << 1, kF2 = 1u << 2, kF3 = 1u << 3, kF4 = 1u << 4, kF5 = 1u << 5, kF6 = 1u << 6;

// A key whose three masks are 0 is checked only for being known and for the script it stands in.
// FindSettingsKey hands out pointers into this table, which stay valid for the whole run.
const SettingsKeyRule kSettingsKeys[] = {
    {"InternalProductName", true, 0, 0, 0},
    {"CompanyName", true, 0, 0, 0},
    {"ProductName", true, 0, 0, 0},
    {"SetupTitle", true, 0, 0, 0},
    {"SubDirectory", true, 0, 0, 0},
    {"OverwriteSameFiles", true, kF1, 0, 0},
    {"CheckVersion", true, 0, 0, 0},
    {"Windows9x", true, kF1 | kF2 | kF3, 0, 0},
    {"WindowsNT", true, kF1 | kF2 | kF3, 0, 0},
    {"VerError", true, 0, 0, 0},
    {"InstallToAnother", true, kF1, 0, 0},
    {"AnotherRegPath", true, 0, 0, 0},
    {"ByAnotherSubPath", true, 0, 0, 0},
    {"OldInstallationPath", true, 0, kF1, 0},
    {"LimitDestPath", true, kF1 | kF2, 0, 0},
    {"Title", false, 0, 0, 0},
    {"InstallDefault", false, kF1 | kF2 | kF3, 0, 0},
    {"CheckMutex", false, kF4, 0, 0},
    {"CheckLockedFile", false, 0, 0, 0},
    {"RebootProhibited", false, kF1, 0, 0},
    {"InstallVersion", false, 0, kF1, 0},
    {"ReadmeFile", true, 0, 0, 0},
    {"LicenseFile", true, 0, 0, 0},
    {"GradientColors", true, 0, 0, kF1 | kF2 | kF3 | kF4 | kF5 | kF6},
    {"ShowText", true, 0, 0, 0},
    {"BillboardsPeriod", true, kF1, 0, 0},
    {"Tuning", true, 0, 0, 0},
    {"StoreHouse", true, 0, 0, 0},
    {"HideDesktopShortcut", true, 0, 0, 0},
    {"TerminalServicesFlag", true, 0, 0, 0},
    {"IPForwardingFlag", true, 0, 0, 0},
};

const char* const kInstructionsKeys[] = {"SetupType",    "SubDirectory", "Desktop",
                                         "ShowProgress", "SkipSystem",   "OverwriteNewers"};
} // namespace

const SettingsKeyRule* FindSettingsKey(const std::string& name)
{
    for (const SettingsKeyRule& rule : kSettingsKeys)
        if (lstrcmpiA(rule.szName, name.c_str()) == 0)
            return &rule;
    return nullptr;
}

bool IsInstructionsKey(const std::string& name)
{
    for (const char* key : kInstructionsKeys)
        if (lstrcmpiA(key, name.c_str()) == 0)
            return true;
    return false;
}

bool IsNumericInstructionsKey(const std::string& name)
{
    // SubDirectory is the one key in the table that is not a number, so another text key added
    // there needs an exclusion here too.
    return IsInstructionsKey(name) && lstrcmpiA(name.c_str(), "SubDirectory") != 0;
}

bool IsSetupTypeValue(int value)
{
    switch (value) {
    case kSetupTypical:
    case kSetupMinimal:
    case kSetupCustom:
    case kSetupAddRemove:
    case kSetupReinstall:
    case kSetupRemoveAll:
        return true;
    default:
        return false;
    }
}

std::string SetupTypeName(int type)
{
    switch (type) {
    case kSetupTypical:
        return "Typical";
    case kSetupMinimal:
        return "Minimal";
    case kSetupCustom:
        return "Custom";
    default:
        return std::to_string(type);
    }
}

namespace {
std::string ChildrenProblem(const Component& component)
{
    for (const Component* child : component.Children()) {
        std::string problem = SelectionProblem(*child);
        if (!problem.empty())
            return problem;
    }
    return std::string();
}

bool HasSelectedGroupSibling(const Component& component)
{
    if (!component.Parent())
        return false;
    for (const Component* sibling : component.Parent()->Children())
        if (sibling != &component && sibling->Kind() == kKindGroup && sibling->IsSelected())
            return true;
    return false;
}
} // namespace

std::string SelectionProblem(const Component& component)
{
    const std::string name = "\"" + component.FileName() + "\"";
    switch (component.Kind()) {
    case kKindOptional:
        // An unselected optional component ends the walk: nothing below it can make the selection
        // invalid.
        return component.IsSelected() ? ChildrenProblem(component) : std::string();
    case kKindGroup:
        if (component.IsSelected())
            return ChildrenProblem(component);
        // An unselected group is in order as long as another group under the same parent is
        // selected. With groups A and B, selecting A alone passes for both; selecting neither is
        // reported for whichever is visited first.
        return HasSelectedGroupSibling(component) ? std::string()
                                                  : "group " + name + " and its sibling groups are all unselected";
    default:
        return component.IsSelected() ? ChildrenProblem(component) : name + " is required but not selected";
    }
}
