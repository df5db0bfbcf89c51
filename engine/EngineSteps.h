#pragma once
#include "engine/InstallStep.h"

// The engine's own steps of the installation sequence and the conditions they run under; the
// sequence's table puts them in order.

// StepConditions.cpp
extern const StepCondition kFirstInstallation; // not a maintenance run of an installed product
extern const StepCondition kReinstall;
extern const StepCondition kRemoveAll;
extern const StepCondition kUnpacking;          // add/remove from a packed distribution, something to install
extern const StepCondition kAtlRequested;       // the commit met "atla.dll"
extern const StepCondition kLogFollowsProduct;  // the log is moved into the product folder

namespace steps {

// PreparationSteps.cpp
DWORD RefuseUnsafeDestination(StepContext& context);
DWORD BeginJournal(StepContext& context);
DWORD CreateDestinationFolders(StepContext& context);
DWORD SetDirectoryIds(StepContext& context);
DWORD ExtractDistribution(StepContext& context);
// Reinstall: what was installed is installed again, nothing else is touched.
unsigned ReinstalledState(unsigned state);
// Remove all: nothing stays selected.
unsigned RemovedState(unsigned state);
DWORD LogRunHeader(StepContext& context);
DWORD SavePreservedFiles(StepContext& context);

// FileSteps.cpp
DWORD PrepareInstallation(StepContext& context);
DWORD BeginFileChanges(StepContext& context);
// Queues the current component's "DefaultInstall" or "DefaultUninstall" files and their
// platform variant.
DWORD InstallFiles(StepContext& context);
DWORD ListInstalledComponent(StepContext& context);
DWORD EndFileChanges(StepContext& context);
DWORD QueueScriptCopyDeletion(StepContext& context);
DWORD QueueSetupIniDeletion(StepContext& context);
DWORD CopySetupFiles(StepContext& context);
DWORD CommitFileQueue(StepContext& context);
// Removes the emptied folders of the removed components.
DWORD RemoveComponentFolders(StepContext& context);

// AtlUpdate.cpp
DWORD UpdateAtl(StepContext& context);

// UserKeyStep.cpp
DWORD ExtractUserKey(StepContext& context);

// RegistrySteps.cpp
// The current component's registry and INI sections, "DefaultInstall" or "DefaultUninstall"
// and their platform variant.
DWORD InstallRegistry(StepContext& context);

// CompletionSteps.cpp
DWORD DecideRestart(StepContext& context);
DWORD JournalRecordBeforeFinish(StepContext& context);
DWORD InstallFinish(StepContext& context);
DWORD WriteInstalledMarker(StepContext& context);
DWORD JournalCommitted(StepContext& context);
DWORD DismissInstallation(StepContext& context);
DWORD RemoveEmptiedDestination(StepContext& context);
DWORD LogCompletion(StepContext& context);
DWORD MoveLogToProduct(StepContext& context);

} // namespace steps
