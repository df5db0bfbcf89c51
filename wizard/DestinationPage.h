#pragma once
#include "wizard/DriveSpaceList.h"
#include "wizard/WizardPage.h"

#include <string>

// Where the product goes: the folder, typed or browsed for, over the list of the drives and
// their free space. Next makes a missing folder (asking first).
class DestinationPage : public WizardPage {
public:
    explicit DestinationPage(Installer& installer);

    void OnSkip() override;
    bool OnCreatePage() override;
    void OnSetActive() override;
    int OnWizardNext() override;
    bool OnPageMessage(UINT message, WPARAM wParam, LPARAM lParam, INT_PTR& result) override;

private:
    // The programs folder joined with the product's folder.
    std::string DefaultPath() const;
    // The length limit of [Settings] "LimitDestPath"; false (after its message) when over it.
    bool CheckLength(const std::string& path) const;
    void Browse();
    // Every missing level of the destination, outermost first; false after the system's reason.
    bool CreateDestination(const std::string& path);

    DriveSpaceList m_drives;
};
