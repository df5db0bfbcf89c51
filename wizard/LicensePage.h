#pragma once
#include "base/Handles.h"
#include "wizard/WizardPage.h"

// The licence text in a read-only rich edit; Next only once the user accepts it.
class LicensePage : public WizardPage {
public:
    explicit LicensePage(Installer& installer);
    ~LicensePage() override;

    bool OnCreatePage() override;
    void OnDestroyPage() override;
    void OnSetActive() override;
    int OnWizardNext() override;
    bool OnPageMessage(UINT message, WPARAM wParam, LPARAM lParam, INT_PTR& result) override;

    // The rich edit showing the text; null when there is no text.
    HWND TextWindow() const { return m_hText; }

private:
    bool OpenLicenseFile();
    void ShowLicenseText(bool richText);
    bool IsAccepted() const;
    void DestroyTextWindow();

    UniqueFile m_hLicenseFile;
    UniqueLibrary m_hRichEditLibrary;
    HWND m_hText = nullptr;
    bool m_bRichText = false;
};
