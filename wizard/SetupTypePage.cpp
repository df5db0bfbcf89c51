/*
 * Offers the setup types the product allows and keeps the choice in the installer's m_nSetupType.
 * OnCreatePage greys the types outside the mask and checks the default. A click records its type
 * at once, so OnWizardNext reads no control and only applies the record. OnSkip settles type and
 * component selection when the page is passed over.
 */
#include "wizard/SetupTypePage.h"

#include "engine/Installer.h"
#include "wizard/PageChoices.h"

namespace {
// One row per type: its value, which also serves as its bit in the allowed mask, with its radio
// button and description.
struct TypeControls {
    int nType;
    int nRadio;
    int nText;
};
const TypeControls kTypes[] = {
    {kSetupTypical, IDC_SETUP_TYPICAL, IDC_SETUP_TYPICAL_TEXT},
    {kSetupMinimal, IDC_SETUP_MINIMAL, IDC_SETUP_MINIMAL_TEXT},
    {kSetupCustom, IDC_SETUP_CUSTOM, IDC_SETUP_CUSTOM_TEXT},
};
} // namespace

SetupTypePage::SetupTypePage(Installer& installer)
    : WizardPage(installer, IDD_SETUP_TYPE, "SetupType", IDS_TITLE_SETUP_TYPE)
{
}

unsigned SetupTypePage::AllowedTypes() const { return m_pInstaller->SetupTypeMaskValue(); }

void SetupTypePage::OnSkip()
{
    Installer& installer = *m_pInstaller;
    installer.m_nSetupType = SkippedSetupType(AllowedTypes());
    installer.SelectBySetupType(installer.m_nSetupType, true);
}

bool SetupTypePage::OnCreatePage()
{
    // WS_GROUP on the first radio button starts the group that the arrow keys move within; the
    // other style bits are kept by the OR.
    if (HWND first = Item(IDC_SETUP_TYPICAL))
        SetWindowLongA(first, GWL_STYLE, GetWindowLongA(first, GWL_STYLE) | WS_GROUP | WS_TABSTOP);
    const unsigned allowed = AllowedTypes();
    for (const TypeControls& type : kTypes) {
        if (HWND radio = Item(type.nRadio))
            SendMessageA(radio, WM_SETFONT, reinterpret_cast<WPARAM>(BoldFont()), FALSE);
        if (!(allowed & static_cast<unsigned>(type.nType))) {
            EnableWindow(Item(type.nRadio), FALSE);
            EnableWindow(Item(type.nText), FALSE);
        }
    }
    const int chosen = DefaultSetupType(allowed);
    for (const TypeControls& type : kTypes)
        CheckDlgButton(Window(), type.nRadio, type.nType == chosen ? BST_CHECKED : BST_UNCHECKED);
    // CheckDlgButton sends no BN_CLICKED, so the default has to be recorded here, or Next without
    // a click would use an older type.
    m_pInstaller->m_nSetupType = chosen;
    return true;
}

void SetupTypePage::OnSetActive()
{
    SetButtons(kWizardBack | kWizardNext);
    WizardPage::OnSetActive();
}

int SetupTypePage::OnWizardNext()
{
    Installer& installer = *m_pInstaller;
    // Only the typical type selects components again here; with another type the selection stands
    // as it is.
    if (installer.m_nSetupType == kSetupTypical)
        installer.SelectBySetupType(kSetupTypical, true);
    installer.RebuildDiskSpaceList();
    return SetupTypeNextPage(installer.m_nSetupType);
}

// Works from the allowed types, not from the recorded choice that OnWizardNext uses.
int SetupTypePage::GetNextPageId() const { return SkippedSetupTypeNextPage(AllowedTypes()); }

bool SetupTypePage::OnPageMessage(UINT message, WPARAM wParam, LPARAM, INT_PTR& result)
{
    if (message != WM_COMMAND || HIWORD(wParam) != BN_CLICKED)
        return false;
    for (const TypeControls& type : kTypes) {
        if (LOWORD(wParam) == type.nRadio) {
            m_pInstaller->m_nSetupType = type.nType;
            result = TRUE;
            return true;
        }
    }
    return false;
}
