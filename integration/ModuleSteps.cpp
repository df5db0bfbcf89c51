/*
 * Runs the product's own modules to register or unregister themselves, as the script lines of the
 * current component name them. RunModules reads the tags, drops those that do not belong on the
 * platform and hands each of the others to InstallModule or UninstallModule. Both build a command
 * line from the program's path and its switch, run it, and then register the opposite command as
 * the undo for a failed run. LOGNEST may live in a companion folder, and a KESTRELSRV registration
 * that fails is left to RunOnce.
 */
#include "integration/ModuleSteps.h"

#include "base/Handles.h"
#include "base/Paths.h"
#include "base/SetupLog.h"
#include "components/Component.h"
#include "engine/InstallError.h"
#include "engine/Installer.h"
#include "engine/StepContext.h"
#include "integration/Modules.h"
#include "integration/SharedModuleRules.h"
#include "integration/SharedModules.h"

#include <vector>

using namespace productmodules;

namespace {

// Tags keep the order of the script's lines, which is the order the modules run in. An unknown
// name gives kNone here and is dropped later by RunsOnPlatform.
std::vector<ModuleTag> TagsOf(Component& component)
{
    std::vector<ModuleTag> tags;
    if (!component.FindLine(kSection))
        return tags;
    do
        tags.push_back(ModuleTagOf(component.GetString(5, "")));
    while (component.NextLine());
    return tags;
}

// lognest.exe runs from the Windows folder, or from the companion folder when that is too long
// for it; at installation it is moved there first.
std::string LogNestFolder(const std::string& componentFolder, bool place, SetupLog& log)
{
    std::string windows = WindowsFolderText();
    if (!NeedsCompanionFolder(windows))
        return windows;
    // A removal needs only the path: the files were moved when the module was installed, so
    // nothing is created or moved for it.
    std::string companion = CompanionFolderOn(componentFolder);
    if (!place)
        return companion + "\\";
    // A folder left from an earlier installation is no error, since the files in it are replaced
    // below.
    if (!CreateDirectoryA(companion.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
        DWORD error = GetLastError();
        log.Printf("Can't create the folder %s, error %lu\n", companion.c_str(), static_cast<unsigned long>(error));
        RaiseError(error);
    }
    // The program and its library go together, and a failed move of either raises the error before
    // the module is started.
    for (const char* name : {"lognest.exe", "lognestlib.dll"}) {
        std::string from = windows + name;
        std::string to = JoinPath(companion, name);
        // The companion folder is on the component's drive, which may differ from that of Windows;
        // a move between drives works only with MOVEFILE_COPY_ALLOWED. MOVEFILE_REPLACE_EXISTING
        // lets a new installation overwrite older copies.
        if (!MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED)) {
            DWORD error = GetLastError();
            log.Printf("Can't move %s to %s, error %lu\n", from.c_str(), to.c_str(), static_cast<unsigned long>(error));
            RaiseError(error);
        }
    }
    return companion + "\\";
}

std::string ProgramPath(ModuleTag tag, const std::string& componentFolder, bool install, SetupLog& log)
{
    // With a Windows folder too long for it and a component folder of "D:\Apps\Logon", the result
    // is "D:\HaldenLogon\lognest.exe". With `install` true this call also moves the files, so it
    // must come before the command is run.
    if (tag == ModuleTag::kLogNest)
        return LogNestFolder(componentFolder, install, log) + ModuleProgram(tag);
    return JoinPath(componentFolder, ModuleProgram(tag));
}

// Runs a module whose failure fails the run: the start error or the non-zero exit code.
void RunOrRaise(const std::string& command, bool logged, SetupLog& log)
{
    DWORD exitCode = 0;
    DWORD error = RunModule(command, exitCode);
    if (error != 0) {
        log.Printf("Can't start %s, error %lu\n", command.c_str(), static_cast<unsigned long>(error));
        RaiseError(error);
    }
    if (logged)
        log.Write("Exit code ").WriteUnsigned(exitCode).EndLine();
    // With `logged` the exit code is already in the log, so a failure writes its own line only
    // without it.
    if (exitCode != 0) {
        if (!logged)
            log.Printf("%s returned %lu\n", command.c_str(), static_cast<unsigned long>(exitCode));
        RaiseError(exitCode);
    }
}

// A registration that failed now runs at the next start of Windows; the value's name, which
// the rollback deletes.
std::string LeaveToRunOnce(const std::string& programPath, const std::string& command, SetupLog& log)
{
    UniqueRegKey key;
    LONG rc = RegCreateKeyExA(HKEY_LOCAL_MACHINE, modules::kRunOnceKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                              KEY_SET_VALUE | KEY_QUERY_VALUE, nullptr, key.put(), nullptr);
    if (rc != ERROR_SUCCESS) {
        log.Printf("Can't create key %s, error %d\n", modules::kRunOnceKey, static_cast<int>(rc));
        RaiseError(static_cast<DWORD>(rc));
    }
    // The name is made while the key is open and is returned because the rollback can delete the
    // value only by that same name.
    const std::string name = modules::NewRunOnceName(key.get(), programPath);
    // The size counts the closing null, which REG_SZ data is expected to include.
    rc = RegSetValueExA(key.get(), name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(command.c_str()),
                        static_cast<DWORD>(command.size() + 1));
    if (rc != ERROR_SUCCESS) {
        log.Printf("Can't set key value, error %d\n", static_cast<int>(rc));
        RaiseError(static_cast<DWORD>(rc));
    }
    return name;
}

// The registration of KestrelSrv.exe never fails the run: what fails now is left to RunOnce.
void RegisterKestrel(StepContext& context, const std::string& programPath, const std::string& command)
{
    SetupLog& log = context.Log();
    log.Printf("Executing %s\n", command.c_str());
    DWORD exitCode = 0;
    DWORD error = RunModule(command, exitCode);
    if (error != 0) {
        log.Printf("Error %d\n", static_cast<int>(error));
        // A start error takes the place of the exit code, so one test below covers both. A program
        // that cannot be found, error 2, leaves `exitCode` at 2 and goes to RunOnce just like a
        // module that returned 2.
        exitCode = error;
    } else {
        log.Printf("Exit code %d\n", static_cast<int>(exitCode));
    }
    if (exitCode == 0)
        return;
    std::string name = LeaveToRunOnce(programPath, command, log);
    // The name is captured by value, since the rollback runs long after this method has returned.
    context.OnRollback(StepContext::UndoPhase::kBeforeFiles,
                       [name](SetupLog& undoLog) { modules::DeleteRunOnceValue(name, undoLog); });
}

// What takes a module's step back in a failed run; it logs and never throws.
void UndoBy(StepContext& context, StepContext::UndoPhase phase, const std::string& command)
{
    // The opposite command may fail as well; its outcome is only logged, so that the rest of the
    // rollback goes on.
    context.OnRollback(phase, [command](SetupLog& log) {
        DWORD exitCode = 0;
        DWORD error = RunModule(command, exitCode);
        if (error != 0)
            log.Printf("Can't start %s, error %lu\n", command.c_str(), static_cast<unsigned long>(error));
        else
            log.Printf("Ran %s again, exit code %lu\n", command.c_str(), static_cast<unsigned long>(exitCode));
    });
}

// The order matters: ProgramPath puts the files in place, the module registers itself, and only
// then is its undo registered. A module that RunOrRaise reports as failed therefore gets no
// unregister command, while KestrelSrv.exe gets one even when its registration was left to
// RunOnce.
void InstallModule(StepContext& context, ModuleTag tag, const std::string& folder)
{
    SetupLog& log = context.Log();
    std::string program = ProgramPath(tag, folder, true, log);
    std::string command = ModuleCommandLine(program, ModuleSwitch(tag, true));
    if (tag == ModuleTag::kKestrelSrv) {
        RegisterKestrel(context, program, command);
    } else {
        log.Write("Run ").Write(command).EndLine();
        RunOrRaise(command, true, log);
    }
    UndoBy(context, StepContext::UndoPhase::kBeforeFiles, ModuleCommandLine(program, ModuleSwitch(tag, false)));
}

void UninstallModule(StepContext& context, ModuleTag tag, const std::string& folder)
{
    SetupLog& log = context.Log();
    std::string program = ProgramPath(tag, folder, false, log);
    std::string command = ModuleCommandLine(program, ModuleSwitch(tag, false));
    if (tag == ModuleTag::kKestrelSrv)
        log.Printf("Executing %s\n", command.c_str());
    DWORD exitCode = 0;
    DWORD error = RunModule(command, exitCode);
    if (tag == ModuleTag::kKestrelSrv) {
        if (error != 0)
            log.Printf("Error %d\n", static_cast<int>(error));
        else
            log.Printf("Exit code %d\n", static_cast<int>(exitCode));
    }
    if (error != 0 || exitCode != 0) {
        if (tag != ModuleTag::kKestrelSrv)
            log.Printf("%s failed: error %lu, exit code %lu\n", command.c_str(), static_cast<unsigned long>(error),
                       static_cast<unsigned long>(exitCode));
        // The start error goes first, because `exitCode` is still 0 when the program never ran.
        RaiseError(error != 0 ? error : exitCode);
    }
    // Registered again once the run's files, these ones too, are back.
    UndoBy(context, StepContext::UndoPhase::kAfterFiles, ModuleCommandLine(program, ModuleSwitch(tag, true)));
    // Only lognest.exe and its library are deleted here, after they have been run for the last
    // time.
    if (tag != ModuleTag::kLogNest)
        return;
    // This is the folder the program was run from, so it is the Windows folder itself when that
    // path is short enough.
    std::string companion = FolderOfPath(program);
    for (const char* name : {"lognest.exe", "lognestlib.dll"}) {
        std::string file = JoinPath(companion, name);
        // A file without a backup stays, because a failed run could not bring it back for the
        // registration above. A deletion that fails does not fail the run.
        if (context.BackupFile(file) == 0)
            DeleteFileA(file.c_str());
    }
}

// Each module registers its undo as soon as it has run, so when the third of three fails, the
// first two are still taken back.
DWORD RunModules(StepContext& context, bool install)
{
    Component* component = context.Current();
    if (!component)
        return 0;
    // The component's own full folder wins; the record works one out only when that is empty.
    const std::string folder = component->FullFolder().empty() ? context.Record().ComponentFolderPath(*component)
                                                               : component->FullFolder();
    // All tags are read before the first module runs, so the loop does not depend on the script's
    // reading position.
    for (ModuleTag tag : TagsOf(*component)) {
        if (!RunsOnPlatform(tag, context.IsNT()))
            continue;
        if (install)
            InstallModule(context, tag, folder);
        else
            UninstallModule(context, tag, folder);
    }
    return 0;
}

} // namespace

bool CarriesModules(InfFile& script) { return script.FindLine(kSection); }

DWORD steps::UninstallModules(StepContext& context) { return RunModules(context, false); }

DWORD steps::InstallModules(StepContext& context) { return RunModules(context, true); }
