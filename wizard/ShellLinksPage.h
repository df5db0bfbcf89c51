#pragma once
#include "wizard/FolderTree.h"
#include "wizard/WizardPage.h"

#include <string>

// The Start-menu folder of the product's first shortcut group, typed or picked among the
// folders there, and whether its shortcuts go on the desktop too.
class ShellLinksPage : public WizardPage {
public:
    explicit ShellLinksPage(Installer& installer);

    bool OnCreatePage() override;
    void OnSetActive() override;
    int OnWizardNext() override;
    int OnWizardBack() override { return kFollowingPage; }
    int GetNextPageId() const override;
    bool OnPageMessage(UINT message, WPARAM wParam, LPARAM lParam, INT_PTR& result) override;

private:
    void UpdateButtons() const;

    FolderTree m_folders;
    // The group's own folder name as the page found it: what a picked folder gets below it.
    std::string m_strLeafName;
};
