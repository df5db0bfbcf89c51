#pragma once
#include "wizard/WizardPage.h"

// Typical, minimal (hidden in the template) or custom, as far as the product offers them.
class SetupTypePage : public WizardPage {
public:
    explicit SetupTypePage(Installer& installer);

    void OnSkip() override;
    bool OnCreatePage() override;
    void OnSetActive() override;
    int OnWizardNext() override;
    int GetNextPageId() const override;
    bool OnPageMessage(UINT message, WPARAM wParam, LPARAM lParam, INT_PTR& result) override;

private:
    unsigned AllowedTypes() const;
};
