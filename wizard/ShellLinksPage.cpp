/*
 * Edits the folder name and desktop flag of the installer's first link group; later groups are not
 * touched. OnCreatePage loads the controls from that group and lists the Programs folder in the
 * tree. Picking a folder rewrites the edit field, whose EN_CHANGE then updates Next. OnWizardNext
 * checks the name and only then stores it.
 */
#include "wizard/ShellLinksPage.h"

#include "base/Messages.h"
#include "base/Prompt.h"
#include "engine/Installer.h"
#include "integration/ShellLinks.h"
#include "wizard/PageChoices.h"
#include "wizard/ProgramsPage.h"

namespace {
const size_t kLongestFolder = 259;
}

ShellLinksPage::ShellLinksPage(Installer& installer)
    : WizardPage(installer, IDD_SHELL_LINKS, "ShellLinks", IDS_TITLE_SHELL_LINKS)
{
    SetDefaultNextPageId(IDD_FINISH);
}

bool ShellLinksPage::OnCreatePage()
{
    Installer& installer = *m_pInstaller;
    // Calling front() on an empty vector is undefined, so a product without link groups leaves
    // before it.
    if (installer.m_linkGroups.empty())
        return true;
    const ShellLinkGroup& group = installer.m_linkGroups.front();
    CheckDlgButton(Window(), IDC_DESKTOP_SHORTCUTS, group.bDesktop ? BST_CHECKED : BST_UNCHECKED);
    // The box is only hidden, not cleared: it still carries the group's flag, which OnWizardNext
    // reads back unchanged.
    if (installer.FindLine("Settings", "HideDesktopShortcut"))
        ShowWindow(Item(IDC_DESKTOP_SHORTCUTS), SW_HIDE);
    if (HWND tree = Item(IDC_FOLDER_TREE)) {
        m_folders.Attach(tree);
        m_folders.SetShowRoot(false);
        std::string programs;
        const int folderId = ProgramsFolderId(group.nValue != 0, installer.m_bNT);
        // Neither failure stops the page; it is logged, and the folder can still be typed without
        // the tree.
        if (!GetSpecialFolderPath(folderId, programs))
            installer.m_log.Printf("Can't find the Programs folder %d for the shortcuts page\n", folderId);
        else if (!m_folders.Fill(programs, false))
            installer.m_log.Printf("Can't list the folders of %s: %s\n", programs.c_str(),
                                   m_folders.ErrorText().c_str());
    }
    // Each pick builds on this first name, not on the text in the edit. With "Tools" here, picking
    // "Games" and then "Office" gives "Games\Tools" and then "Office\Tools", so picks do not pile
    // up.
    m_strLeafName = group.strText;
    SetItemText(IDC_SHELL_LINKS_FOLDER, group.strText);
    return true;
}

void ShellLinksPage::UpdateButtons() const
{
    SetButtons(ItemText(IDC_SHELL_LINKS_FOLDER).empty() ? kWizardBack : kWizardBack | kWizardNext);
}

void ShellLinksPage::OnSetActive()
{
    UpdateButtons();
    WizardPage::OnSetActive();
}

int ShellLinksPage::OnWizardNext()
{
    Installer& installer = *m_pInstaller;
    // Cut before the checks, so the name that is tested is the very one that is stored.
    const std::string folder = ItemText(IDC_SHELL_LINKS_FOLDER).substr(0, kLongestFolder);
    // Next is disabled while the edit is empty; Enter must not get round that.
    if (folder.empty())
        return kStayOnPage;
    if (!installer.m_linkGroups.empty()) {
        // The folder is made below the Start menu's programs: a name it cannot have, or one that
        // climbs out of it, would fail or land elsewhere.
        if (!IsStartMenuFolderName(folder)) {
            installer.m_log.Printf("Start menu folder \"%s\" refused\n", folder.c_str());
            AskRun(FormatResourceString(IDS_BAD_START_MENU_FOLDER, folder.c_str()), MB_OK, MB_ICONERROR, 0,
                   IDS_BAD_START_MENU_FOLDER);
            return kStayOnPage;
        }
        // Reached only with an accepted name, so a refusal leaves both the group's folder and its
        // desktop flag as they were.
        ShellLinkGroup& group = installer.m_linkGroups.front();
        group.strText = folder;
        group.bDesktop = IsDlgButtonChecked(Window(), IDC_DESKTOP_SHORTCUTS) == BST_CHECKED;
    }
    return ShellLinksNextPage(HasDisplayedPrograms(installer));
}

int ShellLinksPage::GetNextPageId() const { return ShellLinksNextPage(HasDisplayedPrograms(*m_pInstaller)); }

bool ShellLinksPage::OnPageMessage(UINT message, WPARAM wParam, LPARAM lParam, INT_PTR& result)
{
    if (message == WM_COMMAND && LOWORD(wParam) == IDC_SHELL_LINKS_FOLDER && HIWORD(wParam) == EN_CHANGE) {
        if (IsActive())
            UpdateButtons();
        result = TRUE;
        return true;
    }
    if (message == WM_NOTIFY) {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        // The notification code is checked before the cast below, since only some tree messages
        // carry an NMTREEVIEW. Both the ANSI and the wide code are taken; the two structures
        // differ only in the type of their text pointers, so hItem lies at the same place.
        if (header && header->idFrom == IDC_FOLDER_TREE &&
            (header->code == TVN_SELCHANGEDA || header->code == TVN_SELCHANGEDW)) {
            // A cleared selection leaves the folder as the user typed it.
            const auto* change = reinterpret_cast<const NMTREEVIEWA*>(lParam);
            if (change->itemNew.hItem)
                SetItemText(IDC_SHELL_LINKS_FOLDER,
                            ShellLinksFolderText(m_folders.SelectedRelativePath(), m_strLeafName));
            result = 0;
            return true;
        }
    }
    return false;
}
