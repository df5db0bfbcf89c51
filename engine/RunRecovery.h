#pragma once
#include "base/SetupLog.h"

// Rolls back every run whose journal is still on disk: such a run was killed (no running setup
// holds its journal open). Files, folders, the next start's operations and the product record
// go back to what they were before it; a run that had committed only loses its leftovers.
// Called at start-up, before any script is opened, so that the scripts read are the restored ones.
void RecoverUnfinishedRuns(SetupLog& log);
