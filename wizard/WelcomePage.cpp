/*
 * Fills the product name and setup version into the welcome page and opens it with Next as its
 * only wizard button.
 */
#include "wizard/WelcomePage.h"

#include "engine/Installer.h"
#include "wizard/SummaryText.h"

namespace {
// The setup's own version as the welcome text shows it.
const char kSetupVersionText[] = "2.9 (1.749)";
} // namespace

WelcomePage::WelcomePage(Installer& installer) : WizardPage(installer, IDD_WELCOME, "Welcome", IDS_TITLE_WELCOME) {}

bool WelcomePage::OnCreatePage()
{
    if (HWND text = Item(IDC_WELCOME_TEXT))
        SendMessageA(text, WM_SETFONT, reinterpret_cast<WPARAM>(TitleFont()), FALSE);
    const std::string& product = m_pInstaller->m_strProductName;
    // The control's own template text is the format: its first "%s" takes the product and its
    // second the version. Filling uses the placeholders up, so it belongs to window creation, not
    // to each activation.
    SetItemText(IDC_WELCOME_TEXT, FillPlaceholders(ItemText(IDC_WELCOME_TEXT), {product, kSetupVersionText}));
    SetItemText(IDC_WELCOME_PROMPT, FillPlaceholders(ItemText(IDC_WELCOME_PROMPT), {product}));
    return true;
}

void WelcomePage::OnSetActive()
{
    SetButtons(kWizardNext);
    WizardPage::OnSetActive();
}
