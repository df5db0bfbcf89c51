/*
 * Shows the registered name and organization for editing and saves them under the setup's own key.
 * Activation and edits of the name run UpdateButtons; OnWizardNext writes the fields, while OnSkip
 * works without controls. A failed write is logged and never holds the wizard up.
 */
#include "wizard/UserInfoPage.h"

#include "engine/Installer.h"
#include "wizard/RegisteredUser.h"

UserInfoPage::UserInfoPage(Installer& installer) : WizardPage(installer, IDD_USER_INFO, "UserInfo", IDS_TITLE_USER_INFO)
{
}

bool UserInfoPage::OnCreatePage()
{
    const RegisteredUser user = ReadRegisteredUser(m_pInstaller->m_bNT);
    SetItemText(IDC_USER_NAME, user.strOwner);
    SetItemText(IDC_USER_ORGANIZATION, user.strOrganization);
    return true;
}

void UserInfoPage::UpdateButtons() const
{
    // Only the name is required for Next; the organization may stay empty.
    SetButtons(ItemText(IDC_USER_NAME).empty() ? kWizardBack : kWizardBack | kWizardNext);
}

void UserInfoPage::OnSetActive()
{
    UpdateButtons();
    WizardPage::OnSetActive();
}

int UserInfoPage::OnWizardNext()
{
    // The registry is the user's own; a value it does not take costs the run nothing.
    if (!WriteRegisteredUser({ItemText(IDC_USER_NAME), ItemText(IDC_USER_ORGANIZATION)}))
        m_pInstaller->m_log.Printf("Can't write the registered user under HKCU\\%s\n", kSetupUserKey);
    return kFollowingPage;
}

void UserInfoPage::OnSkip()
{
    // Until the setup's own key exists this copies the system's values into it; afterwards it
    // reads and rewrites its own. If no key opens, two empty values are written.
    if (!WriteRegisteredUser(ReadRegisteredUser(m_pInstaller->m_bNT)))
        m_pInstaller->m_log.Printf("Can't write the registered user under HKCU\\%s\n", kSetupUserKey);
}

bool UserInfoPage::OnPageMessage(UINT message, WPARAM wParam, LPARAM, INT_PTR& result)
{
    if (message == WM_COMMAND && LOWORD(wParam) == IDC_USER_NAME && HIWORD(wParam) == EN_CHANGE) {
        if (IsActive())
            UpdateButtons();
        result = TRUE;
        return true;
    }
    return false;
}
