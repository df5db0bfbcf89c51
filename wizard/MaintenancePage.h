#pragma once
#include "wizard/WizardPage.h"

// The first page of a maintenance run: add or remove components, or remove everything (the
// reinstall choice stays hidden).
class MaintenancePage : public WizardPage {
public:
    explicit MaintenancePage(Installer& installer);

    bool OnCreatePage() override;
    void OnSetActive() override;
    int OnWizardNext() override;
    bool OnPageMessage(UINT message, WPARAM wParam, LPARAM lParam, INT_PTR& result) override;
};
