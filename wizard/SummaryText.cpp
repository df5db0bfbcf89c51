/*
 * Puts into words what the run is about to do. SummaryInputFor copies the installer's state into a
 * plain SummaryInput, with BuildSummaryLists walking the component tree for it. BuildSummaryText
 * then joins string-table texts through FillPlaceholders, leaving out the parts that do not apply,
 * and needs no installer.
 */
#include "wizard/SummaryText.h"

#include "base/Messages.h"
#include "components/Component.h"
#include "engine/Installer.h"
#include "resources/resource.h"

namespace {

enum class Change { kNone, kInstall, kRemove };

// The two whole-product modes are tested first because they ignore the selection. An installed but
// unselected component is thus an install in a reinstall and a removal in an ordinary run;
// installed and selected, it is no change in an ordinary run.
Change ChangeOf(const Component& component, int mode)
{
    const bool installed = component.IsInstalled();
    const bool selected = component.IsSelected();
    if (mode == kSetupReinstall)
        return installed ? Change::kInstall : Change::kNone;
    if (mode == kSetupRemoveAll)
        return installed ? Change::kRemove : Change::kNone;
    if (selected && !installed)
        return Change::kInstall;
    if (installed && !selected)
        return Change::kRemove;
    return Change::kNone;
}

void AppendLine(std::string& list, int depth, const std::string& name)
{
    // The break goes before each line but the first, so a list has no trailing break and an empty
    // one stays empty.
    if (!list.empty())
        list += "\r\n";
    list.append(static_cast<size_t>(depth), '\t');
    list += name;
}

void Walk(const Component& parent, int mode, int depth, SummaryLists& lists)
{
    for (const Component* child : parent.Children()) {
        const Change change = ChangeOf(*child, mode);
        if (change != Change::kNone && !child->IsHidden()) {
            AppendLine(change == Change::kInstall ? lists.strInstall : lists.strRemove, depth, child->Title());
            Walk(*child, mode, depth + 1, lists);
        } else {
            // A component without a line, hidden or unchanged, passes its own depth on. If A at
            // depth 1 is unchanged and its child B is to be installed, B gets one tab; were A
            // listed, B would get two.
            Walk(*child, mode, depth, lists);
        }
    }
}

} // namespace

SummaryLists BuildSummaryLists(const Component& root, int mode)
{
    SummaryLists lists;
    // The root gets no line itself; its children start at one tab.
    Walk(root, mode, 1, lists);
    return lists;
}

std::string FillPlaceholders(const std::string& format, const std::vector<std::string>& values)
{
    std::string text;
    size_t next = 0;
    size_t from = 0;
    // The search runs over the format alone, never over inserted values. For "%s to %s" with the
    // single value "A", the finds are at 0 and 6, the second adds nothing, and the result is "A to
    // ".
    for (size_t at = format.find("%s"); at != std::string::npos; at = format.find("%s", from)) {
        text.append(format, from, at - from);
        if (next < values.size())
            text += values[next++];
        from = at + 2;
    }
    // Adds what follows the last placeholder, or the whole format when it has none.
    text.append(format, from, std::string::npos);
    return text;
}

std::string BuildSummaryText(const SummaryInput& input)
{
    std::string text = FillPlaceholders(LoadResourceString(IDS_SUMMARY_SETUP_TYPE), {input.strModeName});
    if (input.nMode != kSetupRemoveAll)
        text += FillPlaceholders(LoadResourceString(IDS_SUMMARY_DESTINATION), {input.strDestination});
    if (!input.lists.strInstall.empty())
        text += FillPlaceholders(LoadResourceString(IDS_SUMMARY_INSTALLED_COMPONENTS), {input.lists.strInstall});
    if (!input.lists.strRemove.empty())
        text += FillPlaceholders(LoadResourceString(IDS_SUMMARY_REMOVED_COMPONENTS), {input.lists.strRemove});
    // Maintenance runs leave the folder and the desktop line out, even when a link group exists.
    if (input.bHasLinkGroup && !input.bMaintenance) {
        text += FillPlaceholders(LoadResourceString(IDS_SUMMARY_START_MENU_FOLDER), {input.strStartMenuFolder});
        if (!input.bHideDesktopShortcut)
            text += FillPlaceholders(LoadResourceString(IDS_SUMMARY_DESKTOP_SHORTCUTS),
                                     {LoadResourceString(input.bDesktop ? IDS_YES : IDS_NO)});
    }
    return text;
}

SummaryInput SummaryInputFor(Installer& installer)
{
    SummaryInput input;
    input.nMode = installer.m_nSetupType;
    const char* modeName = installer.SetupTypeText();
    // SetupTypeText can give null, from which a std::string must not be built.
    input.strModeName = modeName ? modeName : "";
    input.strDestination = installer.m_strDestinationPath;
    // The installer is itself the root component of the tree.
    input.lists = BuildSummaryLists(installer, installer.m_nSetupType);
    input.bHasLinkGroup = !installer.m_linkGroups.empty();
    if (input.bHasLinkGroup) {
        input.strStartMenuFolder = installer.m_linkGroups.front().strText;
        input.bDesktop = installer.m_linkGroups.front().bDesktop;
    }
    input.bMaintenance = installer.m_bMaintenance;
    input.bHideDesktopShortcut = installer.FindLine("Settings", "HideDesktopShortcut");
    return input;
}
