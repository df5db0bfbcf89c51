#include "wizard/FinishPage.h"

#include "base/Messages.h"
#include "engine/Installer.h"
#include "wizard/SummaryText.h"

namespace {
// Finish selects again from these modes whatever was chosen on the way (see OnWizardFinish).
bool ModeSetsTheSelection(int mode)
{
    return mode == kSetupTypical || mode == kSetupMinimal || mode == kSetupRemoveAll;
}
} // namespace

FinishPage::FinishPage(Installer& installer) : WizardPage(installer, IDD_FINISH, "Finish", IDS_TITLE_FINISH) {}

void FinishPage::LoadPageSettings(InfFile& script)
{
    WizardPage::LoadPageSettings(script);
    SetPicture(IDB_FINISH_PICTURE);
    if (m_pInstaller->m_bMaintenance)
        SetSkipped(false);
}

bool FinishPage::OnCreatePage()
{
    for (int id : {IDC_FINISH_HEADING, IDC_FINISH_PROMPT})
        if (HWND text = Item(id))
            SendMessageA(text, WM_SETFONT, reinterpret_cast<WPARAM>(TitleFont()), FALSE);
    // In maintenance the button reads "Готово", though the frame may rename it only after this
    // page, its first, was made.
    std::string finish = m_pInstaller->m_bMaintenance ? LoadResourceString(IDS_TITLE_DONE) : std::string();
    HWND button = FrameButton(IDC_WIZARD_FINISH);
    if (finish.empty() && button) {
        char caption[260] = {};
        GetWindowTextA(button, caption, sizeof caption);
        finish = caption;
    }
    SetItemText(IDC_FINISH_PROMPT, FillPlaceholders(ItemText(IDC_FINISH_PROMPT), {finish}));
    return true;
}

void FinishPage::OnSetActive()
{
    // The summary tells what Finish will do: a mode that sets the selection sets it here already,
    // else a component chosen for another setup type would be listed and then left out.
    Installer& installer = *m_pInstaller;
    if (ModeSetsTheSelection(installer.m_nSetupType))
        installer.SelectBySetupType(installer.m_nSetupType, true);
    SetItemText(IDC_FINISH_SUMMARY, BuildSummaryText(SummaryInputFor(*m_pInstaller)));
    SetButtons(kWizardBack | kWizardFinish);
    if (HWND finish = FrameButton(IDC_WIZARD_FINISH))
        SetFocus(finish);
    WizardPage::OnSetActive();
}

bool FinishPage::OnWizardFinish()
{
    Installer& installer = *m_pInstaller;
    const int mode = installer.m_nSetupType;
    if (ModeSetsTheSelection(mode))
        installer.SelectBySetupType(mode, true);
    return true;
}
