#pragma once
#include "wizard/WizardPage.h"

// The user's name and organisation: offered from the registry, kept there when the user goes on
// (or, for a hidden page, copied from the system's record when a jump passes over it).
class UserInfoPage : public WizardPage {
public:
    explicit UserInfoPage(Installer& installer);

    void OnSkip() override;
    bool OnCreatePage() override;
    void OnSetActive() override;
    int OnWizardNext() override;
    bool OnPageMessage(UINT message, WPARAM wParam, LPARAM lParam, INT_PTR& result) override;

private:
    void UpdateButtons() const;
};
