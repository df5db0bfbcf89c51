#pragma once
#include "engine/InstallStep.h"

#include <windows.h>

class SetupLog;

// Where the identifier reader's settings live, under HKEY_LOCAL_MACHINE.
extern const char kReaderTuningKey[];

// Writes the reader's COM port ("ComPort", REG_DWORD); false when the key cannot be made or the
// value written (the latter logged).
bool WriteReaderTuning(SetupLog& log, DWORD comPort);

namespace steps {
// The reader's port chosen for the run, when the product script's [Settings] has "Tuning".
DWORD WriteReaderTuning(StepContext& context);
} // namespace steps
