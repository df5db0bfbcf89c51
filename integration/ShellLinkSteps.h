#pragma once
#include <windows.h>

class StepContext;

namespace steps {
// The group folders (recorded at the first installation, reused later), the shortcuts of the
// components being installed and the removal of those being removed. Never fails the run.
DWORD UpdateShellLinks(StepContext& context);
} // namespace steps
