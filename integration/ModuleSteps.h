#pragma once
#include "engine/InstallStep.h"

class InfFile;

// A component runs its modules when its script has an "ExecuteModule" section.
bool CarriesModules(InfFile& script);

namespace steps {
// The modules of a component to remove unregister themselves before any file changes; a failed
// run registers them again once their files are back.
DWORD UninstallModules(StepContext& context);
// The modules of a component to install register themselves at the end of the run; a failed
// run unregisters them while their files are still there.
DWORD InstallModules(StepContext& context);
} // namespace steps
