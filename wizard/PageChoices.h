#pragma once
#include <string>

// Where the pages that shape an installation lead, and what they start with. Results follow the
// convention of WizardPage::OnWizardNext (0: the following page of the list, else a template id).

// After the destination: the setup type when the product has something to choose, else the
// shortcuts straight away.
int DestinationNextPage(bool hasVisibleComponents);

// The setup type preselected for the product's allowed types: typical, else minimal, else custom.
int DefaultSetupType(unsigned allowedTypes);
// The setup type a hidden setup-type page leaves: custom when it is the only one, else typical.
int SkippedSetupType(unsigned allowedTypes);
// After the setup type: the components for custom; typical and minimal go to the shortcuts.
int SetupTypeNextPage(int setupType);
// Where a hidden setup-type page leads: the components when only custom is offered.
int SkippedSetupTypeNextPage(unsigned allowedTypes);

// After the shortcuts: the programs when one of them is to be shown, else the summary.
int ShellLinksNextPage(bool hasDisplayedPrograms);

// The maintenance choice the page starts with; add/remove is offered only when the product has
// components of its own to add or remove (more than the script and one other, one of them shown).
struct MaintenanceChoice {
    bool bAddRemoveOffered;
    int nSetupType;
};
MaintenanceChoice DefaultMaintenanceChoice(size_t componentCount, bool hasVisibleComponents);
// After the maintenance choice: the components for add/remove, else the summary.
int MaintenanceNextPage(int setupType);

// The shortcuts' folder once a Start-menu folder is chosen: that folder and the group's own
// leaf name below it (the leaf alone for the top).
std::string ShellLinksFolderText(const std::string& selectedFolder, const std::string& leafName);

// A Start-menu folder the shortcuts can go to: a relative path of names a folder can have,
// staying below the programs folder. Empty is not one.
bool IsStartMenuFolderName(const std::string& folder);
