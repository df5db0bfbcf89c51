#pragma once
#include "keystore/KeyStore.h"
#include "wizard/WizardPage.h"

// The product's key distribution store as [Settings] declares it ("StoreHouse").
KeyStore ProductKeyStore(Installer& installer);

// The user's identifier and password, checked against the key distribution store; the identity
// found goes into the record for the installation to write the user's key file.
class RegistrationPage : public WizardPage {
public:
    explicit RegistrationPage(Installer& installer);

    void OnSetActive() override;
    int OnWizardNext() override;
    bool OnPageMessage(UINT message, WPARAM wParam, LPARAM lParam, INT_PTR& result) override;

private:
    void UpdateButtons() const;
};
