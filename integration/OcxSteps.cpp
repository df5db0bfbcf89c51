/*
 * Registers or unregisters the shared COM modules listed in the current component's script, and
 * notes how a failed run takes that back. Both steps hand ForEachModule a key, an action and a
 * warning format; it walks the script lines, runs the action on the path and turns the outcome
 * into a log line, a restart request or a message box. The undo closures go to the context in two
 * phases, before and after the replaced files are restored, because regsvr32 works on whichever
 * copy is on disk. Both steps return 0 even when a module failed.
 */
#include "integration/OcxSteps.h"

#include "base/Prompt.h"
#include "base/SetupLog.h"
#include "components/Component.h"
#include "engine/Installer.h"
#include "engine/StepContext.h"
#include "integration/SharedModuleRules.h"
#include "integration/SharedModules.h"

#include <cstdio>
#include <functional>
#include <string>

namespace {

const size_t kMessageRoom = 1024;

using ModuleAction = std::function<modules::ModuleOutcome(const std::string& modulePath)>;

// Field 1 of each line from the first `key` line to the end of each of the two sections.
void ForEachModule(StepContext& context, Component& component, const char* key, const ModuleAction& action,
                   const char* warning)
{
    SetupLog& log = context.Log();
    // Anything not to be installed is taken as a removal here, so the callers check the
    // component's state first.
    const std::string base = component.IsToInstall() ? "DefaultInstall" : "DefaultUninstall";
    context.PrepareScript(component);
    // With a suffix of ".NT", say, an installation walks [DefaultInstall] and then
    // [DefaultInstall.NT]; a section without the key is passed over.
    for (const std::string& section : {base, base + context.OsSuffix()}) {
        if (!component.FindLine(section.c_str(), key))
            continue;
        // FindLine has already placed the component on the first line. NextLine is not given the
        // key, so later lines are taken whatever their key. A continue in the body still evaluates
        // the loop's condition, so it moves on to the next line and cannot repeat the same one.
        do {
            char path[MAX_PATH + 1] = "";
            if (!component.GetStringInto(path, sizeof path, 1) || !path[0]) {
                const DWORD error = GetLastError();
                log.Printf("%s: [%s] holds a line without a module path of at most %d characters (error %lu)\n",
                           component.FileName().c_str(), section.c_str(), MAX_PATH, static_cast<unsigned long>(error));
                continue;
            }
            log.Printf("ocx = \"%s\"\n", path);
            const modules::ModuleOutcome outcome = action(path);
            // A delayed outcome counts as a success too; it just adds the restart request.
            if (outcome.dwError == 0) {
                if (outcome.bDelayed)
                    context.SetRestartNeeded(true);
                log.Printf("Operation %s\n", outcome.bDelayed ? "delayed" : "successful");
                continue;
            }
            char text[kMessageRoom];
            // `warning` is a printf format that must take the error as an unsigned number first
            // and the path as a string second: error 5 gives "Warning(0x5) : ...".
            std::snprintf(text, sizeof text, warning, static_cast<unsigned>(outcome.dwError), path);
            log.Write(text);
            AskRun(text, MB_OK);
        } while (component.NextLine());
    }
}

std::string FileNameOf(const std::string& path)
{
    modules::ModulePath parts;
    return modules::SplitModulePath(path, parts) ? parts.strName : std::string();
}

// Serves the undo closures. Without a system folder the command stays empty and nothing is run;
// regsvr32's result is not passed on, so the rollback continues after a failure.
void Register(SetupLog& log, const std::string& modulePath)
{
    const std::string system = modules::SystemFolder(log);
    const std::string command = system.empty() ? std::string() : modules::RegisterCommand(system, modulePath);
    if (command.empty())
        return;
    log.Write(command).EndLine();
    DWORD exitCode = 0;
    modules::RunRegSvr32(command, log, exitCode);
}

// regsvr32 loads the module in order to unregister it, so the file must still be on disk when this
// is called.
void Unregister(SetupLog& log, const std::string& modulePath)
{
    const std::string system = modules::SystemFolder(log);
    const std::string command = system.empty() ? std::string() : modules::UnregisterCommand(system, modulePath);
    if (command.empty())
        return;
    log.Write(command).EndLine();
    DWORD exitCode = 0;
    modules::RunRegSvr32(command, log, exitCode);
}

// A failed run takes a registration back: the list as it was, and the registration of a copy that
// was listed before (once the replaced files are back), or none at all.
void UndoOnFailure(StepContext& context, const std::string& modulePath, const modules::ModuleOutcome& outcome)
{
    const std::string name = FileNameOf(modulePath);
    if (name.empty())
        return;
    // Copies, because the closures run long after the caller's outcome is gone; [=] copies
    // modulePath as well, although it is a reference here.
    const modules::LocationState before = outcome.before;
    const std::string runOnce = outcome.strRunOnceName;
    context.OnRollback(StepContext::UndoPhase::kBeforeFiles, [=](SetupLog& log) {
        log.Printf("Taking back the registration of %s\n", modulePath.c_str());
        if (!runOnce.empty())
            modules::DeleteRunOnceValue(runOnce, log);
        // Nobody else's copy to point at: the run's own goes unregistered while it is still there.
        if (modules::HoldingFolders(before, name).empty())
            Unregister(log, modulePath);
        modules::RestoreLocationState(name, before, log);
    });
    context.OnRollback(StepContext::UndoPhase::kAfterFiles, [=](SetupLog& log) {
        // The first earlier holder wins: "C:\Shared\" and "a.ocx" give "C:\Shared\a.ocx". The
        // folder is joined as it stands, so it has to end in a separator.
        const std::vector<std::string> holders = modules::HoldingFolders(before, name);
        if (!holders.empty())
            Register(log, holders.front() + name);
    });
}

// A failed run takes an unregistration back: the list as it was and the module, restored with
// the run's other files, registered again.
void UndoRemovalOnFailure(StepContext& context, const std::string& modulePath, const modules::ModuleOutcome& outcome)
{
    const std::string name = FileNameOf(modulePath);
    if (name.empty())
        return;
    const modules::LocationState before = outcome.before;
    context.OnRollback(StepContext::UndoPhase::kAfterFiles, [=](SetupLog& log) {
        log.Printf("Taking back the removal of %s\n", modulePath.c_str());
        modules::RestoreLocationState(name, before, log);
        // The file may not have come back, and a folder of that name does not count, so regsvr32
        // is run for an existing file only.
        const DWORD attributes = GetFileAttributesA(modulePath.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
            Register(log, modulePath);
        else
            log.Printf("%s is not there to register again\n", modulePath.c_str());
    });
}

} // namespace

namespace steps {

DWORD InstallOcx(StepContext& context)
{
    Component& component = *context.Current();
    if (!component.IsToInstall())
        return 0;
    const std::vector<std::string>& delayed = context.Record().m_changes.inUseFiles;
    ForEachModule(
        context, component, "InstallOCX",
        [&](const std::string& path) {
            modules::ModuleOutcome outcome =
                modules::RegisterSharedModule(modules::IsCopyDelayed(delayed, path), path, context.Log());
            // Noted whatever the outcome, so that a registration that failed part-way is taken
            // back too.
            UndoOnFailure(context, path, outcome);
            return outcome;
        },
        "Warning(0x%X) : Can't install OCX(%s)\n");
    return 0;
}

DWORD RemoveOcx(StepContext& context)
{
    Component& component = *context.Current();
    if (!component.IsToRemove())
        return 0;
    ForEachModule(
        context, component, "RemoveOCX",
        [&](const std::string& path) {
            modules::ModuleFileHooks hooks;
            // The hooks tie the removal to the run: the backup is what lets a rollback bring the
            // module's file back before it is registered again. They hold the context by reference
            // and must not outlive this call.
            hooks.backupFile = [&](const std::string& file) { return context.BackupFile(file); };
            hooks.noteInUse = [&](const std::string& file) { context.Record().NoteInUseFile(file); };
            modules::ModuleOutcome outcome = modules::UnregisterSharedModule(path, context.Log(), hooks);
            UndoRemovalOnFailure(context, path, outcome);
            return outcome;
        },
        "Warning(0x%X) : Can't remove OCX(%s)\n");
    return 0;
}

} // namespace steps
