#pragma once
#include "wizard/WizardPage.h"

#include <string>

// The COM port of the identifier reader; Next only for a port that is there.
class TuningPage : public WizardPage {
public:
    explicit TuningPage(Installer& installer);

    bool OnCreatePage() override;
    int OnWizardNext() override;

    const std::string& PortText() const { return m_strPortText; }

private:
    bool IsPortPresent(const std::string& device) const;

    std::string m_strPortText = "1";
};
