#pragma once
#include "engine/InstallStep.h"

#include <windows.h>

#include <string>
#include <vector>

class Component;
class Installer;
class SetupLog;
class StepContext;

// Runs the rows in order: each whose condition holds logs its label and does its work, once or
// for each component its walk hands it. A non-zero result before the guard ends the run and
// takes away the folders it made; a failure inside the guard is logged with its step and rolled
// back; the preserved files are put back and the run's journal is closed on every way out.
// Returns the run's result.
DWORD RunSteps(const InstallSteps& steps, StepContext& context);

// One row as a run would meet it now.
struct PlannedStep {
    const InstallStep* pStep = nullptr;
    // What its walk hands it, in order; empty for a step that does not walk.
    std::vector<const Component*> components;
    // Its condition rests on what the run finds before it: it runs only if that holds then.
    bool bDecidedByRun = false;
};

// The rows a run of `record` as it stands would go through, and what each handles, without
// doing any of them: the same conditions and walks as RunSteps, on a copy of the component
// states that follows the rows' state rules.
std::vector<PlannedStep> PlanSteps(const InstallSteps& steps, const Installer& record);

// The failure handler's text for a failure in `step`: the error code (if any) with its text,
// then the step and the component it was handling.
void LogStepFailure(SetupLog& log, const InstallStep& step, const Component* component, const DWORD* code);
