#pragma once
#include <windows.h>

class StepContext;

namespace steps {

// The current component's shared COM modules: each line of its install section (and the
// platform variant) from the first "InstallOCX" line on is registered, each from the first
// "RemoveOCX" line of its uninstall section on is unregistered. A module that fails is shown and
// passed over; the run goes on.
DWORD InstallOcx(StepContext& context);
DWORD RemoveOcx(StepContext& context);

} // namespace steps
