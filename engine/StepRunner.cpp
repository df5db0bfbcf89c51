#include "engine/StepRunner.h"

#include "engine/InstallError.h"
#include "engine/Installer.h"
#include "engine/RunUndo.h"
#include "engine/StepContext.h"

#include <algorithm>
#include <functional>
#include <unordered_map>

namespace {
const DWORD kResultUnknownFailure = 13;

// The state bits a walk reads: the components' own in a run, the planner's copy in a plan.
using StateOf = std::function<unsigned(const Component&)>;

unsigned OwnState(const Component& component) { return component.State(); }

bool Handles(StepComponents which, unsigned state)
{
    switch (which) {
    case StepComponents::kAll:
        return true;
    case StepComponents::kSelected:
        return (state & kSelected) != 0;
    case StepComponents::kNotSelected:
        return (state & kSelected) == 0;
    case StepComponents::kToInstall:
        return state == kSelected;
    case StepComponents::kToRemove:
        return state == kInstalled;
    }
    return false;
}

// The one walk of a row, for the run and the plan alike.
std::vector<Component*> WalkedComponents(const InstallStep& step, const Installer& record, const StateOf& stateOf)
{
    std::vector<Component*> order;
    const std::vector<Component*>& list = record.Components();
    switch (step.nWalk) {
    case StepWalk::kNone:
        return order;
    case StepWalk::kListOrder:
        order = list;
        break;
    case StepWalk::kReverseOrder:
        order.assign(list.rbegin(), list.rend());
        break;
    }
    order.erase(std::remove_if(order.begin(), order.end(),
                               [&](const Component* component) { return !Handles(step.nWhich, stateOf(*component)); }),
                order.end());
    return order;
}

RunFacts FactsOf(const Installer& record, const StateOf& stateOf)
{
    RunFacts facts;
    facts.nSetupType = record.m_nSetupType;
    facts.bMaintenance = record.m_bMaintenance;
    facts.bNT = record.m_bNT;
    facts.os = record.m_osVersion;
    facts.bSilent = record.m_bSilent;
    facts.bMoveLog = record.m_bMoveLog;
    facts.bExtractorKnown = !record.m_strExtractorPath.empty();
    facts.bAnyToInstall = std::any_of(record.Components().begin(), record.Components().end(),
                                      [&](const Component* component) { return stateOf(*component) == kSelected; });
    facts.bAtlRequested = record.m_bAtlUpdate;
    return facts;
}

bool Applies(const InstallStep& step, const RunFacts& facts) { return !step.pWhen || step.pWhen->pHolds(facts); }

void Restate(Component& component, unsigned state)
{
    // Only the component itself: its children have rows of their own in the walk.
    component.SetSelected((state & kSelected) != 0, false);
    component.SetInstalled((state & kInstalled) != 0, false);
}

DWORD RunStep(const InstallStep& step, StepContext& context)
{
    context.SetCurrent(nullptr);
    if (step.szLabel)
        context.Log().Write(step.szLabel).EndLine();
    if (step.nWalk == StepWalk::kNone)
        return step.pAction ? step.pAction(context) : 0;
    for (Component* component : WalkedComponents(step, context.Record(), OwnState)) {
        // Left set when the step fails: the failure's log names the component.
        context.SetCurrent(component);
        if (step.pRestate)
            Restate(*component, step.pRestate(component->State()));
        if (step.pAction)
            if (DWORD result = step.pAction(context))
                return result;
    }
    context.SetCurrent(nullptr);
    return 0;
}

// The system changes the steps made are taken back around the files' own rollback.
void RollBack(StepContext& context)
{
    context.RunUndos(StepContext::UndoPhase::kBeforeFiles);
    context.Record().DismissInstallation(false);
    context.RunUndos(StepContext::UndoPhase::kAfterFiles);
}

DWORD RunGuardedStep(const InstallStep& step, StepContext& context)
{
    try {
        if (DWORD result = RunStep(step, context))
            RaiseError(result);
        return 0;
    } catch (const InstallError& error) {
        LogStepFailure(context.Log(), step, context.Current(), &error.dwCode);
        RollBack(context);
        // A failure must never come back as success.
        return error.dwCode ? error.dwCode : kResultUnknownFailure;
    } catch (...) {
        LogStepFailure(context.Log(), step, context.Current(), nullptr);
        RollBack(context);
        return kResultUnknownFailure;
    }
}
} // namespace

void LogStepFailure(SetupLog& log, const InstallStep& step, const Component* component, const DWORD* code)
{
    if (code) {
        char text[1024];
        InfFile::ErrorText(*code, text, sizeof text);
        log.Write("ERROR : Error occured, installation breaked.\n");
        log.Printf("ERROR CODE = %lX\n", static_cast<unsigned long>(*code));
        log.Printf("ERROR STRING = %s\n", text);
    } else {
        log.Write("ERROR : Unknown error occuped, installation breaked.\n");
    }
    log.Write("ERROR STEP = ").Write(step.szName);
    if (component)
        log.Write(" (").Write(component->FileName()).Write(")");
    log.EndLine();
}

DWORD RunSteps(const InstallSteps& steps, StepContext& context)
{
    Installer& record = context.Record();
    DWORD result = 0;
    for (const InstallStep& step : steps) {
        if (!Applies(step, FactsOf(record, OwnState)))
            continue;
        if (step.nStage == StepStage::kCompletion) {
            // The run stands: what is left to do cannot change its result.
            RunStep(step, context);
            continue;
        }
        result = step.nStage == StepStage::kGuarded ? RunGuardedStep(step, context) : RunStep(step, context);
        if (result == 0)
            continue;
        if (step.nStage == StepStage::kPreparation)
            // Nothing but the destination's own folders has been made yet.
            RemoveCreatedFolders(record.m_changes.createdFolders, context.Log());
        break;
    }
    context.SetCurrent(nullptr);
    context.RestorePreservedFiles();
    record.m_journal.End();
    return result;
}

std::vector<PlannedStep> PlanSteps(const InstallSteps& steps, const Installer& record)
{
    std::unordered_map<const Component*, unsigned> states;
    for (const Component* component : record.Components())
        states[component] = component->State();
    const StateOf planned = [&](const Component& component) {
        auto it = states.find(&component);
        return it != states.end() ? it->second : component.State();
    };
    std::vector<PlannedStep> plan;
    for (const InstallStep& step : steps) {
        PlannedStep entry;
        entry.pStep = &step;
        entry.bDecidedByRun = step.pWhen && step.pWhen->bDecidedByRun;
        if (!entry.bDecidedByRun && !Applies(step, FactsOf(record, planned)))
            continue;
        for (Component* component : WalkedComponents(step, record, planned)) {
            if (step.pRestate)
                states[component] = step.pRestate(planned(*component));
            entry.components.push_back(component);
        }
        plan.push_back(std::move(entry));
    }
    return plan;
}
