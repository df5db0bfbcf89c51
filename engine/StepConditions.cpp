#include "components/Component.h"
#include "engine/EngineSteps.h"

namespace {
bool FirstInstallation(const RunFacts& facts) { return !facts.bMaintenance; }
bool Reinstall(const RunFacts& facts) { return facts.nSetupType == kSetupReinstall; }
bool RemoveAll(const RunFacts& facts) { return facts.nSetupType == kSetupRemoveAll; }
bool Unpacking(const RunFacts& facts)
{
    return facts.nSetupType == kSetupAddRemove && facts.bExtractorKnown && facts.bAnyToInstall;
}
bool AtlRequested(const RunFacts& facts) { return facts.bAtlRequested; }
bool LogFollowsProduct(const RunFacts& facts) { return facts.bMoveLog; }
} // namespace

const StepCondition kFirstInstallation = {"first installation", FirstInstallation, false};
const StepCondition kReinstall = {"reinstall", Reinstall, false};
const StepCondition kRemoveAll = {"remove all", RemoveAll, false};
const StepCondition kUnpacking = {"add/remove that installs from a packed distribution", Unpacking, false};
const StepCondition kAtlRequested = {"the commit asked for atla.dll", AtlRequested, true};
const StepCondition kLogFollowsProduct = {"the log moves into the product folder", LogFollowsProduct, false};
