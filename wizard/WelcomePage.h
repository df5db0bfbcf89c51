#pragma once
#include "wizard/WizardPage.h"

// The first page: the product's name and the setup's version, and what Next and Cancel do.
class WelcomePage : public WizardPage {
public:
    explicit WelcomePage(Installer& installer);

    bool OnCreatePage() override;
    void OnSetActive() override;
};
