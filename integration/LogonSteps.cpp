/*
 * Takes the product's loader out of the Windows logon chain as a step of the run, and asks the
 * user at start-up about another program's GINA. Both decide by the lines a component's script
 * carries and leave the registry work to LogonChain. The step saves the two registry values of the
 * chain before it changes them, so that the rollback it registers can put them back.
 */
#include "integration/LogonSteps.h"

#include "base/Messages.h"
#include "base/Prompt.h"
#include "base/SetupLog.h"
#include "components/Component.h"
#include "engine/Installer.h"
#include "engine/RegistryUndo.h"
#include "engine/StepContext.h"
#include "integration/LogonChain.h"
#include "resources/resource.h"

namespace {
bool OnNT(const RunFacts& facts) { return facts.bNT; }

// A component that is neither to install nor to remove does not count, even when its script
// carries one of the lines.
bool TakesPartInChain(Component& component)
{
    return (component.IsToInstall() && CarriesGinaInstall(component)) ||
           (component.IsToRemove() && CarriesGinaRemoval(component));
}

// What the chain's registry values were before the run, put back by a failed one.
void KeepForRollback(StepContext& context, const char* key, const char* value)
{
    // Both copies must be taken before the chain is changed, or they would record the new state.
    // The rollback keeps the pointers `key` and `value`, not their text, so callers must pass
    // strings that live to the end of the run, as LogonChain's static arrays do.
    JournalRegistryValue(context.Journal(), "HKLM", key, value);
    SavedRegistryValue saved = LogonChain::SaveValue(key, value);
    // After the files: the loader it may name is back in the system folder by then.
    context.OnRollback(StepContext::UndoPhase::kAfterFiles, [key, value, saved](SetupLog& log) {
        LONG rc = LogonChain::RestoreValue(key, value, saved);
        if (rc == ERROR_SUCCESS)
            log.Printf("Restored %s as it was before the run\n", value);
        else
            log.Printf("Can't restore %s of HKLM\\%s (error %ld)\n", value, key, static_cast<long>(rc));
    });
}
} // namespace

const StepCondition kLogonChainOnNT = {"on NT", OnNT, false};

bool CarriesGinaInstall(InfFile& script) { return script.FindLine("DefaultInstall.NT", "InstallGina"); }

bool CarriesGinaRemoval(InfFile& script) { return script.FindLine("DefaultUninstall.NT", "RemoveGina"); }

DWORD steps::RemoveGinaChain(StepContext& context)
{
    const std::vector<Component*>& components = context.Components();
    bool carried = false;
    for (auto it = components.rbegin(); it != components.rend() && !carried; ++it)
        carried = TakesPartInChain(**it);
    // Without a component that takes part, no rollback is registered and the registry stays
    // untouched.
    if (!carried)
        return 0;
    KeepForRollback(context, LogonChain::kWinlogonKey, LogonChain::kGinaValue);
    KeepForRollback(context, LogonChain::kProductKey, LogonChain::kPrevGinaValue);
    const OsVersion& version = context.Record().m_osVersion;
    LogonChain chain = LogonChain::OfThisSystem(context.Log(), version.nMajor, version.nMinor);
    // A loader file goes only with its backup: a failed run must not leave GinaDLL naming a
    // file it deleted, or nobody could log on.
    chain.RemoveGinaChain([&context](const std::string& file) { return context.BackupFile(file) == 0; });
    return 0;
}

bool ConfirmForeignLogon(Installer& record)
{
    if (!record.m_bNT)
        return true;
    LogonChain chain = LogonChain::OfThisSystem(record.m_log, record.m_osVersion.nMajor, record.m_osVersion.nMinor);
    const std::vector<Component*>& components = record.Components();
    for (auto it = components.rbegin(); it != components.rend(); ++it) {
        // The script is tested first, so the registry is read only for a component that installs
        // the loader. Each such component brings its own question, and the first answer other than
        // Yes ends the loop.
        if (!CarriesGinaInstall(**it) || !chain.CheckForeignGina())
            continue;
        record.m_log.Printf("Another program's GINA \"%s\" is in place (%s)\n", chain.ReadGinaDll().c_str(),
                            (*it)->FileName().c_str());
        if (AskRun(LoadResourceString(IDS_ANOTHER_SECURITY_PROGRAM), MB_YESNO, 0, IDYES,
                   IDS_ANOTHER_SECURITY_PROGRAM) != IDYES)
            return false;
    }
    return true;
}
