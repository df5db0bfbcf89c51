#pragma once
#include "wizard/WizardPage.h"

// The last page: what the run is about to do, built anew each time the page is shown.
class FinishPage : public WizardPage {
public:
    explicit FinishPage(Installer& installer);

    // Always the finish picture; never hidden in maintenance.
    void LoadPageSettings(InfFile& script) override;
    bool OnCreatePage() override;
    void OnSetActive() override;
    int OnWizardBack() override { return kFollowingPage; }
    bool OnWizardFinish() override;
};
