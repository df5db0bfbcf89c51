#include "wizard/PageSets.h"

#include "engine/Installer.h"
#include "wizard/FinishPage.h"
#include "wizard/LicensePage.h"
#include "wizard/ProgramsPage.h"
#include "wizard/RegistrationPage.h"
#include "wizard/TuningPage.h"
#include "wizard/UserInfoPage.h"
#include "wizard/WelcomePage.h"

std::vector<std::unique_ptr<WizardPage>> MakeFirstInstallationPages(Installer& installer)
{
    std::vector<std::unique_ptr<WizardPage>> pages;
    pages.push_back(std::make_unique<WelcomePage>(installer));
    pages.push_back(std::make_unique<LicensePage>(installer));
    pages.push_back(std::make_unique<UserInfoPage>(installer));
    if (ProductKeyStore(installer).IsStorePresent())
        pages.push_back(std::make_unique<RegistrationPage>(installer));
    if (installer.FindLine("Settings", "Tuning"))
        pages.push_back(std::make_unique<TuningPage>(installer));
    pages.push_back(std::make_unique<ProgramsPage>(installer));
    pages.push_back(std::make_unique<FinishPage>(installer));
    return pages;
}

std::vector<std::unique_ptr<WizardPage>> MakeMaintenancePages(Installer& installer)
{
    // Until the maintenance page offers its choices, maintenance reinstalls what is installed.
    installer.m_nSetupType = kSetupReinstall;
    std::vector<std::unique_ptr<WizardPage>> pages;
    pages.push_back(std::make_unique<FinishPage>(installer));
    return pages;
}
