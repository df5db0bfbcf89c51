#pragma once
#include "wizard/ComponentTree.h"
#include "wizard/DriveSpaceList.h"
#include "wizard/WizardPage.h"

// The components to install or remove, in a tree with their states, over the drives and what
// the selection needs on each. Next only for a valid selection that changes something.
class ComponentsPage : public WizardPage {
public:
    explicit ComponentsPage(Installer& installer);

    // Never hidden in maintenance.
    void LoadPageSettings(InfFile& script) override;
    bool OnCreatePage() override;
    void OnSetActive() override;
    int OnWizardNext() override;
    bool OnPageMessage(UINT message, WPARAM wParam, LPARAM lParam, INT_PTR& result) override;

private:
    void UpdateButtons() const;

    ComponentTree m_tree;
    DriveSpaceList m_drives;
};
