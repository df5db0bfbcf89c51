#pragma once
#include "wizard/WizardPage.h"

#include <memory>
#include <vector>

class Installer;

// The pages of a first installation, in order: welcome, licence, user data, the key identity
// (only with a key distribution store), the reader port (only with [Settings] "Tuning"), the
// destination, the setup type, the components, the shortcuts, the programs of [Execute] (reached
// only when one asks to be shown) and the summary.
std::vector<std::unique_ptr<WizardPage>> MakeFirstInstallationPages(Installer& installer);

// The pages of a maintenance run: the choice of what to do, the components and the summary.
std::vector<std::unique_ptr<WizardPage>> MakeMaintenancePages(Installer& installer);
