/*
 * Builds the page lists for the two kinds of run; the caller owns the pages, which work on the
 * installer passed in. The order of the push_back calls is the route: a page result of 0 leads to
 * the next entry, so moving one changes where Next goes. Other results name a template id and find
 * their page anywhere in the list.
 */
#include "wizard/PageSets.h"

#include "engine/Installer.h"
#include "wizard/ComponentsPage.h"
#include "wizard/DestinationPage.h"
#include "wizard/FinishPage.h"
#include "wizard/LicensePage.h"
#include "wizard/MaintenancePage.h"
#include "wizard/ProgramsPage.h"
#include "wizard/RegistrationPage.h"
#include "wizard/SetupTypePage.h"
#include "wizard/ShellLinksPage.h"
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
    pages.push_back(std::make_unique<DestinationPage>(installer));
    // SetupTypeNextPage answers 0 for custom, so the components page has to stand right behind
    // this one.
    pages.push_back(std::make_unique<SetupTypePage>(installer));
    pages.push_back(std::make_unique<ComponentsPage>(installer));
    // ShellLinksNextPage likewise counts on the programs page coming next.
    pages.push_back(std::make_unique<ShellLinksPage>(installer));
    pages.push_back(std::make_unique<ProgramsPage>(installer));
    pages.push_back(std::make_unique<FinishPage>(installer));
    return pages;
}

std::vector<std::unique_ptr<WizardPage>> MakeMaintenancePages(Installer& installer)
{
    std::vector<std::unique_ptr<WizardPage>> pages;
    // MaintenanceNextPage returns 0 for add/remove, which must land on the components page.
    pages.push_back(std::make_unique<MaintenancePage>(installer));
    pages.push_back(std::make_unique<ComponentsPage>(installer));
    pages.push_back(std::make_unique<FinishPage>(installer));
    return pages;
}
