#pragma once
#include "engine/InstallStep.h"

class InfFile;
class Installer;

// On NT only: 9x has no Winlogon and no GINA.
extern const StepCondition kLogonChainOnNT;

// A component carries the logon chain by a line "InstallGina" in [DefaultInstall.NT] (it puts
// the loader in place) or "RemoveGina" in [DefaultUninstall.NT] (its removal takes it out); the
// sections are these whatever the platform's suffix, and only the line's presence counts.
bool CarriesGinaInstall(InfFile& script);
bool CarriesGinaRemoval(InfFile& script);

namespace steps {
// Takes the product's loader out of the logon chain before any file changes, once, when a
// component to install or remove carries it; a failed run puts the chain back as it was.
DWORD RemoveGinaChain(StepContext& context);
} // namespace steps

// Start-up of an interactive run on NT: for each component (last to first) that puts the loader
// in place while another program's GINA holds the chain, the user is asked whether to go on.
// False when an answer was not Yes: the run ends before the wizard.
bool ConfirmForeignLogon(Installer& record);
