/*
 * Offers the maintenance choices as radio buttons and keeps the current one in the installer's
 * m_nSetupType. Creation fills it with the default, a click replaces it, and Next reads it to pick
 * the following page. kChoices ties each button to its setup type for both directions.
 */
#include "wizard/MaintenancePage.h"

#include "engine/Installer.h"
#include "wizard/PageChoices.h"

namespace {
struct Choice {
    int nRadio;
    int nSetupType;
};
const Choice kChoices[] = {
    {IDC_MAINTENANCE_ADD_REMOVE, kSetupAddRemove},
    {IDC_MAINTENANCE_REINSTALL, kSetupReinstall},
    {IDC_MAINTENANCE_REMOVE_ALL, kSetupRemoveAll},
};
} // namespace

MaintenancePage::MaintenancePage(Installer& installer)
    : WizardPage(installer, IDD_MAINTENANCE, "Maintenance", IDS_TITLE_MAINTENANCE)
{
}

bool MaintenancePage::OnCreatePage()
{
    Installer& installer = *m_pInstaller;
    for (const Choice& choice : kChoices)
        if (HWND radio = Item(choice.nRadio))
            SendMessageA(radio, WM_SETFONT, reinterpret_cast<WPARAM>(BoldFont()), FALSE);
    const MaintenanceChoice start = DefaultMaintenanceChoice(installer.m_components.size(),
                                                             installer.HasVisibleComponents());
    // The default is then remove all, so the button disabled here is not the checked one.
    if (!start.bAddRemoveOffered) {
        EnableWindow(Item(IDC_MAINTENANCE_ADD_REMOVE), FALSE);
        EnableWindow(Item(IDC_MAINTENANCE_ADD_REMOVE_TEXT), FALSE);
    }
    for (const Choice& choice : kChoices)
        CheckDlgButton(Window(), choice.nRadio, choice.nSetupType == start.nSetupType ? BST_CHECKED : BST_UNCHECKED);
    // Checking a button from code sends no BN_CLICKED, so without this Next would act on whatever
    // type was set before.
    installer.m_nSetupType = start.nSetupType;
    return true;
}

void MaintenancePage::OnSetActive()
{
    SetButtons(kWizardNext);
    WizardPage::OnSetActive();
}

int MaintenancePage::OnWizardNext()
{
    Installer& installer = *m_pInstaller;
    // Only add/remove goes on to the components page; the other choices jump to the summary and
    // don't need the list.
    if (installer.m_nSetupType == kSetupAddRemove)
        installer.RebuildDiskSpaceList();
    return MaintenanceNextPage(installer.m_nSetupType);
}

bool MaintenancePage::OnPageMessage(UINT message, WPARAM wParam, LPARAM, INT_PTR& result)
{
    if (message != WM_COMMAND || HIWORD(wParam) != BN_CLICKED)
        return false;
    for (const Choice& choice : kChoices) {
        if (LOWORD(wParam) == choice.nRadio) {
            m_pInstaller->m_nSetupType = choice.nSetupType;
            result = TRUE;
            return true;
        }
    }
    return false;
}
