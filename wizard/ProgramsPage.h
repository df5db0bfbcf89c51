#pragma once
#include "wizard/WizardPage.h"

// The programs of [Execute] that a first installation runs before its files.
class ProgramsPage : public WizardPage {
public:
    explicit ProgramsPage(Installer& installer);

    bool OnCreatePage() override;
    void OnSetActive() override;
};

// Whether any program of [Execute] has its display flag.
bool HasDisplayedPrograms(const Installer& installer);
