/*
 * Runs the wizard page on which components are chosen, keeping the tree, the drive list and the
 * Next button in step. Each change in the tree arrives as a posted message, which rechecks the
 * buttons and starts a new space computation in the background. Going forward repeats both checks,
 * this time waiting for the space result.
 */
#include "wizard/ComponentsPage.h"

#include "base/Messages.h"
#include "base/Prompt.h"
#include "engine/Installer.h"

ComponentsPage::ComponentsPage(Installer& installer)
    : WizardPage(installer, IDD_COMPONENTS, "Components",
                 installer.m_bMaintenance ? IDS_TITLE_ADD_REMOVE_COMPONENTS : IDS_TITLE_COMPONENTS)
{
}

void ComponentsPage::LoadPageSettings(InfFile& script)
{
    WizardPage::LoadPageSettings(script);
    // The base class reads the script first, so in maintenance this overrides a skip set there.
    if (m_pInstaller->m_bMaintenance)
        SetSkipped(false);
}

bool ComponentsPage::OnCreatePage()
{
    Installer& installer = *m_pInstaller;
    if (HWND heading = Item(IDC_COMPONENTS_HEADING))
        SendMessageA(heading, WM_SETFONT, reinterpret_cast<WPARAM>(BoldFont()), FALSE);
    if (HWND tree = Item(IDC_COMPONENT_TREE)) {
        m_tree.Attach(tree, installer);
        m_tree.Fill();
    }
    if (HWND list = Item(IDC_DRIVE_LIST)) {
        m_drives.Attach(list, installer);
        // The space check in OnWizardNext depends on these columns: free and required space are
        // only gathered for a list that shows them.
        m_drives.SetColumns(kDriveColumnAvailable | kDriveColumnRequired | kDriveColumnDifference);
    }
    return true;
}

void ComponentsPage::UpdateButtons() const
{
    SetButtons(m_pInstaller->CanProceed() ? kWizardBack | kWizardNext : kWizardBack);
}

void ComponentsPage::OnSetActive()
{
    UpdateButtons();
    // The dialog may lack the list or the tree; a control that was never attached has no window
    // and is passed over.
    if (m_drives.Window())
        m_drives.Refresh(true);
    // The setup type may have changed the selection since the page was last shown.
    if (m_tree.Window())
        m_tree.RefreshPictures();
    WizardPage::OnSetActive();
}

int ComponentsPage::OnWizardNext()
{
    Installer& installer = *m_pInstaller;
    // Next is disabled for such a selection; Enter must not get round that.
    if (!installer.CanProceed())
        return kStayOnPage;
    // The space the selection needs now, not what a computation begun before the last change
    // found.
    if (m_drives.Window())
        m_drives.Refresh(false);
    if (m_drives.Window() && !m_drives.HasEnoughSpace()) {
        installer.m_log.Write("Not enough disk space for the selected components").EndLine();
        AskRun(LoadResourceString(IDS_NOT_ENOUGH_DISK_SPACE), MB_OK, 0, 0, IDS_NOT_ENOUGH_DISK_SPACE);
        return kStayOnPage;
    }
    return kFollowingPage;
}

bool ComponentsPage::OnPageMessage(UINT message, WPARAM, LPARAM, INT_PTR& result)
{
    if (message != kComponentSelectionChanged)
        return false;
    // While another page is showing nothing is updated, since OnSetActive brings buttons, drives
    // and pictures up to date. The message still counts as handled.
    if (IsActive()) {
        UpdateButtons();
        if (m_drives.Window())
            m_drives.Refresh(true);
    }
    result = TRUE;
    return true;
}
