#pragma once
#include "base/OsVersion.h"

#include <windows.h>

#include <vector>

class StepContext;

// How a step goes through the run's components.
enum class StepWalk {
    kNone,         // once for the whole run
    kListOrder,    // each component in list order, the record first
    kReverseOrder, // each component in reverse list order
};

// Which of the walked components a step handles, by their two state bits.
enum class StepComponents {
    kAll,
    kSelected,    // wanted after the run
    kNotSelected,
    kToInstall,   // selected and not installed
    kToRemove,    // installed and not selected
};

// Where a step stands in the run, and so what its failure costs.
enum class StepStage {
    kPreparation, // a non-zero result ends the run; only the folders it made are taken away
    kGuarded,     // inside the failure guard: a failure rolls the whole run back
    kCompletion,  // the run stands: nothing here fails it
};

// What the conditions of the steps look at.
struct RunFacts {
    int nSetupType = 0;
    bool bMaintenance = false;
    bool bNT = false;
    bool bSilent = false;
    bool bMoveLog = false;
    bool bExtractorKnown = false;
    bool bAnyToInstall = false;
    // The system's version, as the record was given it.
    OsVersion os;
    // Found by the commit; a plan cannot know it.
    bool bAtlRequested = false;
};

struct StepCondition {
    const char* szText; // what a plan says of it
    bool (*pHolds)(const RunFacts& facts);
    // Rests on what an earlier step of the same run finds: known only when its turn comes.
    bool bDecidedByRun;
};

// A step's work, once or once for each component its walk hands it (StepContext::Current).
// Non-zero ends the run with that result; inside the guard it is a failure like a raised one.
using StepAction = DWORD (*)(StepContext& context);
// The state bits a walked component is given, from its own.
using StateRule = unsigned (*)(unsigned state);

// One row of the installation sequence.
struct InstallStep {
    const char* szName;           // in plans and in the log of a failure
    const char* szLabel;          // written to the log as a line before the step, or nullptr
    StepStage nStage;
    StepWalk nWalk;
    StepComponents nWhich;
    const StepCondition* pWhen;  // nullptr: always
    StepAction pAction;          // nullptr: a label or a state rule alone
    StateRule pRestate = nullptr;
};

using InstallSteps = std::vector<InstallStep>;
