#pragma once
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

class SetupLog;

// The machine-wide registration of shared COM modules (OCX controls, COM DLLs): each installed
// copy's folder is listed under its module's key, RegSvr32.exe registers the copy, and only the
// removal of the last copy unregisters the module. A registration that cannot be done now is left
// to the next start of Windows (RunOnce).
namespace modules {

// The module key as it was: what the undo of a failed run puts back.
struct LocationState {
    bool bKey = false;
    bool bValue = false;
    DWORD dwType = REG_SZ;
    std::string strData; // the value's bytes
};

struct ModuleOutcome {
    DWORD dwError = 0;    // 0: done; else the Windows error that stopped it
    bool bDelayed = false; // left to the next start
    LocationState before;
    std::string strRunOnceName; // the RunOnce value written, or empty
    bool bUnregistered = false; // the module's registration was taken away
};

// Registers one installed copy. `copyDelayed`: the run's copy of the module waits for the next
// start, so it cannot be registered now.
ModuleOutcome RegisterSharedModule(bool copyDelayed, const std::string& modulePath, SetupLog& log);

// What the run keeps of the last copy before it deletes it.
struct ModuleFileHooks {
    // Saves the file for a rollback: 0, else the error (a sharing error: the file is held).
    std::function<DWORD(const std::string&)> backupFile;
    // A held file, deleted at the next start: the run's rollback leaves it as it is.
    std::function<void(const std::string&)> noteInUse;
};

// Takes one copy off its module's list; registers a copy that remains, or unregisters and deletes
// the last one (at the next start when it is held).
ModuleOutcome UnregisterSharedModule(const std::string& modulePath, SetupLog& log, const ModuleFileHooks& hooks);

// The module key and its "Location" as they are now.
LocationState ReadLocationState(const std::string& fileName);
// Puts the module key back as it was; logs what cannot be put back.
void RestoreLocationState(const std::string& fileName, const LocationState& state, SetupLog& log);
// The listed folders of a state that are folders and still hold the module, in list order.
std::vector<std::string> HoldingFolders(const LocationState& state, const std::string& fileName);

// Runs RegSvr32.exe with `command`, waits for it and logs its exit code; 0, else the error that
// kept it from starting (logged).
DWORD RunRegSvr32(const std::string& command, SetupLog& log, DWORD& exitCode);
// The system folder RegSvr32.exe is started from; empty (the error logged) when it cannot be had.
std::string SystemFolder(SetupLog& log);
// A RunOnce value name for `modulePath` that no value of the open RunOnce key has yet: eight
// bytes of the run's one generator, seeded with the time of its first use, mixed with the path.
std::string NewRunOnceName(HKEY runOnce, const std::string& modulePath);

// Deletes a RunOnce value this run wrote.
void DeleteRunOnceValue(const std::string& name, SetupLog& log);

// The copy the run's queue made to `path` was postponed until the next start because the target
// was in use: `delayedTargets` are the targets the copy callback saw held (compared without
// regard to case).
bool IsCopyDelayed(const std::vector<std::string>& delayedTargets, const std::string& path);

} // namespace modules
