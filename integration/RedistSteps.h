#pragma once
#include <windows.h>

class StepContext;

namespace steps {
// The programs of [Execute] on a first installation; ERROR_CANCELLED when one failed.
DWORD ExecuteExternalPrograms(StepContext& context);
} // namespace steps
