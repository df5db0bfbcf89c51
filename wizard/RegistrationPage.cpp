/*
 * Checks a typed identifier and password against the key store and hands the result to the
 * installer. Activation and edits of the identifier run UpdateButtons, which opens Next.
 * OnWizardNext then reads both fields and asks the store built by ProductKeyStore; it either
 * records the user id and key file in the installer or clears both and stays on the page.
 */
#include "wizard/RegistrationPage.h"

#include "base/Messages.h"
#include "base/Prompt.h"
#include "engine/Installer.h"

#include <algorithm>

namespace {
// The fields are read with at most this many characters.
const int kFieldLimit = 259;

// A field's text in a buffer of the page's own, wiped when it goes.
class FieldText {
public:
    FieldText(HWND page, int id)
    {
        const UINT n = GetDlgItemTextA(page, id, m_szText, kFieldLimit + 1);
        // GetDlgItemTextA returns 0 on failure and the copied length otherwise; the clamp keeps
        // the index at 259 or less, the last place of the 260-byte array.
        m_szText[std::min<UINT>(n, kFieldLimit)] = '\0';
    }
    // SecureZeroMemory is used because a plain memset on an object about to die may be optimized
    // away.
    ~FieldText() { SecureZeroMemory(m_szText, sizeof m_szText); }
    FieldText(const FieldText&) = delete;
    FieldText& operator=(const FieldText&) = delete;
    const char* c_str() const { return m_szText; }

private:
    char m_szText[kFieldLimit + 1] = {};
};

// A string that forgets its text when it goes.
struct WipedString {
    std::string strText;
    explicit WipedString(const char* text) : strText(text) {}
    ~WipedString() { std::fill(strText.begin(), strText.end(), '\0'); }
    WipedString(const WipedString&) = delete;
    WipedString& operator=(const WipedString&) = delete;
};
} // namespace

KeyStore ProductKeyStore(Installer& installer)
{
    const bool declared = installer.FindLine("Settings", "StoreHouse");
    // GetString reads a field of the line that FindLine has just found, so it is called only when
    // that line exists.
    const std::string keyText = declared ? installer.GetString(1, "") : "";
    return KeyStore(
        KeyStore::StoreFilePath(installer.m_nSourceKind, installer.m_strExtractorPath, installer.m_strSourcePath),
        declared, keyText, &installer.m_log);
}

RegistrationPage::RegistrationPage(Installer& installer)
    : WizardPage(installer, IDD_REGISTRATION, "Registration", IDS_TITLE_REGISTRATION)
{
}

void RegistrationPage::UpdateButtons() const
{
    // Only the identifier is needed for Next; an empty password is left for CheckIdentity to
    // judge.
    SetButtons(GetWindowTextLengthA(Item(IDC_REGISTRATION_IDENTIFIER)) > 0 ? kWizardBack | kWizardNext : kWizardBack);
}

void RegistrationPage::OnSetActive()
{
    UpdateButtons();
    WizardPage::OnSetActive();
}

int RegistrationPage::OnWizardNext()
{
    Installer& installer = *m_pInstaller;
    bool accepted = false;
    StoreIdentity identity;
    {
        // These buffers live in a block of their own, so they are wiped before the message box
        // below can hold the page open.
        const FieldText identifier(Window(), IDC_REGISTRATION_IDENTIFIER);
        const FieldText password(Window(), IDC_REGISTRATION_PASSWORD);
        const WipedString typedPassword(password.c_str());
        accepted = ProductKeyStore(installer).CheckIdentity(identifier.c_str(), typedPassword.strText, identity);
    }
    if (!accepted) {
        // An identity accepted earlier must not outlive a failed new attempt after the user has
        // come back to this page.
        installer.m_strUserId.clear();
        installer.m_strKeyFile.clear();
        if (!installer.m_bSilent)
            AskRun(LoadResourceString(IDS_CHECK_ENTERED_DATA), MB_OK, 0, 0, IDS_CHECK_ENTERED_DATA);
        return kStayOnPage;
    }
    installer.m_strUserId = identity.strUserId;
    installer.m_strKeyFile = identity.strKeyFile;
    return kFollowingPage;
}

bool RegistrationPage::OnPageMessage(UINT message, WPARAM wParam, LPARAM, INT_PTR& result)
{
    if (message == WM_COMMAND && LOWORD(wParam) == IDC_REGISTRATION_IDENTIFIER && HIWORD(wParam) == EN_CHANGE) {
        // The buttons belong to the sheet, so a change made while the page is not active must
        // leave them alone.
        if (IsActive())
            UpdateButtons();
        result = TRUE;
        return true;
    }
    return false;
}
