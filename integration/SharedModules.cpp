/*
 * Registers and removes shared modules while keeping a machine-wide list of the folders that hold
 * a copy. RegisterSharedModule lists the folder, then runs RegSvr32 or leaves the command in
 * RunOnce for the next start. UnregisterSharedModule takes the folder off the list; if other
 * copies remain it registers those, otherwise it unregisters the module and deletes its file and
 * key. Both record the list's earlier state in the outcome before their first write, and
 * RestoreLocationState and DeleteRunOnceValue can undo the registry part from that. The text rules
 * come from SharedModuleRules.
 */
#include "integration/SharedModules.h"

#include "base/AnsiText.h"
#include "base/Handles.h"
#include "base/Paths.h"
#include "base/Registry.h"
#include "base/SetupLog.h"
#include "base/SystemLibrary.h"
#include "engine/Installer.h"
#include "engine/SavedCopy.h"
#include "integration/SharedModuleRules.h"

#include <ctime>
#include <new>
#include <random>

namespace modules {
namespace {

// Enough to read and rewrite the list of a key that exists.
const REGSAM kModuleKeyAccess = KEY_QUERY_VALUE | KEY_CREATE_SUB_KEY | KEY_SET_VALUE;

// A zero error is replaced, so a failed outcome always has a non-zero dwError. What the outcome
// has gathered so far, such as the earlier list, goes back with it, and the error is also left as
// the thread's last error.
ModuleOutcome& Failed(ModuleOutcome& outcome, DWORD error)
{
    outcome.dwError = error ? error : ERROR_INVALID_FUNCTION;
    SetLastError(outcome.dwError);
    return outcome;
}

// The value's bytes; false with the error when they cannot be read. Throws std::bad_alloc.
LONG ReadValue(HKEY key, DWORD& type, std::string& data)
{
    // The first query gives only the size, the second the bytes. Should the value grow in between,
    // the second fails and its error is returned with no data; should it shrink, the text is cut
    // to what was read.
    DWORD size = 0;
    LONG rc = RegQueryValueExA(key, kLocationValue, nullptr, &type, nullptr, &size);
    if (rc != ERROR_SUCCESS)
        return rc;
    data.assign(size, '\0');
    rc = RegQueryValueExA(key, kLocationValue, nullptr, &type, size ? reinterpret_cast<BYTE*>(&data[0]) : nullptr,
                          &size);
    data.resize(rc == ERROR_SUCCESS ? size : 0);
    return rc;
}

LONG WriteText(HKEY key, DWORD type, const std::string& text)
{
    // The terminating zero is stored as well, hence the one extra byte.
    return RegSetValueExA(key, kLocationValue, 0, type, reinterpret_cast<const BYTE*>(text.c_str()),
                          static_cast<DWORD>(text.size() + 1));
}

void LogPassedOver(SetupLog& log, const std::vector<std::string>& entries, const std::string& fileName)
{
    // Writes only to the log. HoldingFolders applies the same two tests again to choose the
    // folders that count.
    for (const std::string& entry : entries) {
        if (!IsFolderEntry(entry))
            log.Printf("removing ocx: \"%s\" in 'Location' is no folder, passed over\n", entry.c_str());
        else if (!IsExistingFile(entry + fileName))
            log.Printf("removing ocx: %s%s is gone, passed over\n", entry.c_str(), fileName.c_str());
    }
}

// The generator is seeded once a run, with the time of its first use.
std::array<unsigned char, 8> DrawEightBytes()
{
    // Static, so that later calls continue the sequence. Seeding anew on every call could repeat
    // the same bytes within one clock tick, and the retries in NewRunOnceName would then try the
    // same name again.
    static std::minstd_rand s_generator(static_cast<unsigned>(std::time(nullptr)) ^ GetTickCount());
    std::array<unsigned char, 8> drawn;
    for (unsigned char& b : drawn)
        b = static_cast<unsigned char>(s_generator() >> 7);
    return drawn;
}
} // namespace

std::string NewRunOnceName(HKEY runOnce, const std::string& modulePath)
{
    std::string name;
    for (int attempt = 0; attempt < 16; ++attempt) {
        name = RunOnceValueName(modulePath, DrawEightBytes());
        // Only "not found" proves that a name is free, and the query needs a key opened with
        // KEY_QUERY_VALUE. After 16 tries the last name is returned as it is, so the result is
        // never empty.
        if (RegQueryValueExA(runOnce, name.c_str(), nullptr, nullptr, nullptr, nullptr) == ERROR_FILE_NOT_FOUND)
            break;
    }
    return name;
}


std::string SystemFolder(SetupLog& log)
{
    // The leading :: picks the global function, which this one hides by name.
    std::string folder = ::SystemFolder();
    if (folder.empty()) {
        const DWORD error = GetLastError();
        log.Printf("Can't get the system folder, error %lu\n", static_cast<unsigned long>(error));
        // Writing the log may change the last error, and the callers read it when they get an
        // empty folder.
        SetLastError(error);
    }
    return folder;
}

// Two results are kept apart: the return value says whether the program could be started, and
// exitCode says how it ended. A module that failed to register still gives a return of 0.
DWORD RunRegSvr32(const std::string& command, SetupLog& log, DWORD& exitCode)
{
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    // Process creation takes a command line it may write to, so the text is copied into a buffer
    // of its own with a terminating zero.
    std::vector<char> line(command.begin(), command.end());
    line.push_back('\0');
    UniqueProcessInformation process;
    if (!CreateOwnedProcess(nullptr, line.data(), FALSE, NORMAL_PRIORITY_CLASS, nullptr, startup, process)) {
        const DWORD error = GetLastError();
        log.Printf("ERROR(0x%lX) : Can't run RegSvr32.exe\n", static_cast<unsigned long>(error));
        return error ? error : ERROR_INVALID_FUNCTION;
    }
    process.closeThread();
    // There is no time limit: the run goes on only when RegSvr32 has ended, since the following
    // steps depend on its exit code or on the module being released.
    WaitForSingleObject(process.process(), INFINITE);
    exitCode = 0;
    if (!GetExitCodeProcess(process.process(), &exitCode)) {
        const DWORD error = GetLastError();
        log.Printf("Can't get the exit code of RegSvr32.exe, error %lu\n", static_cast<unsigned long>(error));
        // An exit code that cannot be read counts as a failure, because callers take only 0 as
        // success.
        exitCode = static_cast<DWORD>(-1);
    }
    log.Printf("RegSvr32.exe return %d(%s)\n", static_cast<int>(exitCode), RegSvr32ExitText(exitCode));
    return 0;
}

LocationState ReadLocationState(const std::string& fileName)
{
    // Three states can come out: no key, a key without a readable value, and a key with its value.
    // The bytes and the type are kept raw, so that they can be written back exactly.
    LocationState state;
    UniqueRegKey key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, ModuleKeyOf(fileName).c_str(), 0, KEY_QUERY_VALUE, key.put()) !=
        ERROR_SUCCESS)
        return state;
    state.bKey = true;
    try {
        state.bValue = ReadValue(key.get(), state.dwType, state.strData) == ERROR_SUCCESS;
    } catch (const std::bad_alloc&) {
        // Running out of memory is not passed on to the caller; the state then reads as a key
        // without a value.
        state.bValue = false;
    }
    return state;
}

void RestoreLocationState(const std::string& fileName, const LocationState& state, SetupLog& log)
{
    const std::string keyPath = ModuleKeyOf(fileName);
    // The key was not there before, so all of it goes, subkeys included. If it does not open now,
    // there is nothing to take back.
    if (!state.bKey) {
        UniqueRegKey key;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, keyPath.c_str(), 0, KEY_ALL_ACCESS, key.put()) != ERROR_SUCCESS)
            return;
        // RegDeleteKeyA refuses a key that still has subkeys, so they go first; the handle is
        // closed before the key itself is deleted.
        DeleteRegistrySubkeys(key.get());
        key.reset();
        const LONG rc = RegDeleteKeyA(HKEY_LOCAL_MACHINE, keyPath.c_str());
        if (rc != ERROR_SUCCESS)
            log.Printf("Can't delete key %s, error %d\n", keyPath.c_str(), static_cast<int>(rc));
        else
            log.Printf("Deleted key %s\n", keyPath.c_str());
        return;
    }
    UniqueRegKey key;
    // Opens the key if it is still there and makes it again if the removal deleted it.
    LONG rc = RegCreateKeyExA(HKEY_LOCAL_MACHINE, keyPath.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE,
                              nullptr, key.put(), nullptr);
    if (rc != ERROR_SUCCESS) {
        log.Printf("Can't create key %s, error %d\n", keyPath.c_str(), static_cast<int>(rc));
        return;
    }
    // Written with the saved type and length, not as text, so a value of another type or without a
    // terminating zero comes back unchanged. Where no value was recorded, one added since is
    // deleted.
    if (state.bValue)
        rc = RegSetValueExA(key.get(), kLocationValue, 0, state.dwType,
                            reinterpret_cast<const BYTE*>(state.strData.data()),
                            static_cast<DWORD>(state.strData.size()));
    else
        rc = RegDeleteValueA(key.get(), kLocationValue);
    // "Not found" comes from deleting a value that is already absent, which is the state wanted.
    if (rc != ERROR_SUCCESS && rc != ERROR_FILE_NOT_FOUND)
        log.Printf("Can't put back 'Location' of %s, error %d\n", keyPath.c_str(), static_cast<int>(rc));
    else
        log.Printf("Put back 'Location' of %s\n", keyPath.c_str());
}

std::vector<std::string> HoldingFolders(const LocationState& state, const std::string& fileName)
{
    std::vector<std::string> folders;
    if (!state.bValue)
        return folders;
    const std::string text =
        LocationText(reinterpret_cast<const BYTE*>(state.strData.data()), state.strData.size());
    // The form is tested before the disk: a garbage entry joined to the file name could form a
    // relative path and hit a file in the current folder.
    for (const std::string& entry : LocationEntries(text))
        if (IsFolderEntry(entry) && IsExistingFile(entry + fileName))
            folders.push_back(entry);
    return folders;
}

void DeleteRunOnceValue(const std::string& name, SetupLog& log)
{
    UniqueRegKey key;
    LONG rc = RegOpenKeyExA(HKEY_LOCAL_MACHINE, kRunOnceKey, 0, KEY_SET_VALUE, key.put());
    if (rc == ERROR_SUCCESS)
        rc = RegDeleteValueA(key.get(), name.c_str());
    // A value that is already gone, for instance because the system has carried it out, counts as
    // deleted.
    if (rc != ERROR_SUCCESS && rc != ERROR_FILE_NOT_FOUND)
        log.Printf("Can't delete the RunOnce value %s, error %d\n", name.c_str(), static_cast<int>(rc));
    else
        log.Printf("Deleted the RunOnce value %s\n", name.c_str());
}

bool IsCopyDelayed(const std::vector<std::string>& delayedTargets, const std::string& path)
{
    // Windows paths ignore case, so both sides are lowered here, whereas the entries of 'Location'
    // are compared exactly.
    const std::string wanted = ToLowerAnsi(path);
    for (const std::string& target : delayedTargets)
        if (ToLowerAnsi(target) == wanted)
            return true;
    return false;
}

ModuleOutcome RegisterSharedModule(bool copyDelayed, const std::string& modulePath, SetupLog& log)
{
    ModuleOutcome outcome;
    // When the new file is only put in place at the next start, RegSvr32 must not run now: it
    // would find the old copy or none.
    outcome.bDelayed = copyDelayed;
    const std::string system = SystemFolder(log);
    if (system.empty())
        return Failed(outcome, GetLastError());
    // The command is built before the registry is touched, so a path that is too long fails with
    // nothing to undo. 259 characters is the longest line accepted.
    const std::string command = RegisterCommand(system, modulePath);
    if (command.empty()) {
        log.Printf("installing ocx: the command line for %s is longer than %u characters\n", modulePath.c_str(),
                   static_cast<unsigned>(kCommandRoom - 1));
        return Failed(outcome, ERROR_FILENAME_EXCED_RANGE);
    }
    ModulePath parts;
    if (!SplitModulePath(modulePath, parts)) {
        log.Printf("installing ocx: \"%s\" is no module path with its folder\n", modulePath.c_str());
        return Failed(outcome, ERROR_INVALID_NAME);
    }
    const std::string keyPath = ModuleKeyOf(parts.strName);
    // Must come before the key is opened or created below, or the state recorded would already
    // hold this run's own change.
    outcome.before = ReadLocationState(parts.strName);

    UniqueRegKey key;
    // Opening is tried first because RegCreateKeyExA alone would not show whether the key was
    // there. A new key gets a list of one folder; an existing one has its list extended.
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, keyPath.c_str(), 0, kModuleKeyAccess, key.put()) != ERROR_SUCCESS) {
        LONG rc = RegCreateKeyExA(HKEY_LOCAL_MACHINE, keyPath.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE,
                                  nullptr, key.put(), nullptr);
        if (rc != ERROR_SUCCESS) {
            log.Printf("installing ocx: can't create key %s, error %d\n", keyPath.c_str(), static_cast<int>(rc));
            return Failed(outcome, static_cast<DWORD>(rc));
        }
        rc = WriteText(key.get(), REG_SZ, parts.strFolder + ";");
        if (rc != ERROR_SUCCESS) {
            log.Printf("installing ocx: can't set key value 'Location', error %d\n", static_cast<int>(rc));
            return Failed(outcome, static_cast<DWORD>(rc));
        }
    } else {
        DWORD type = REG_SZ, size = 0;
        LONG rc = RegQueryValueExA(key.get(), kLocationValue, nullptr, &type, nullptr, &size);
        // An existing key whose value is missing or empty ends the registration with an error.
        // With size 0 the query itself succeeded, so ERROR_INVALID_DATA takes the place of its
        // result. UnregisterSharedModule instead treats the same state as a list that names
        // nobody.
        if (rc != ERROR_SUCCESS || size == 0) {
            log.Printf("installing ocx: can't open key 'Location', error %d\n", static_cast<int>(rc));
            return Failed(outcome, rc != ERROR_SUCCESS ? static_cast<DWORD>(rc) : ERROR_INVALID_DATA);
        }
        std::string data;
        try {
            rc = ReadValue(key.get(), type, data);
        } catch (const std::bad_alloc&) {
            log.Write("installing ocx: can't allocate memory\n");
            return Failed(outcome, ERROR_NOT_ENOUGH_MEMORY);
        }
        if (rc != ERROR_SUCCESS) {
            log.Printf("installing ocx: can't query key value: 'Location', error %d\n", static_cast<int>(rc));
            return Failed(outcome, static_cast<DWORD>(rc));
        }
        if (type != REG_SZ && type != REG_EXPAND_SZ)
            log.Printf("installing ocx: 'Location' of %s has type %lu: its bytes are read as text\n", keyPath.c_str(),
                       static_cast<unsigned long>(type));
        const std::string text = LocationText(reinterpret_cast<const BYTE*>(data.data()), data.size());
        // A folder listed already is left alone, so installing the same copy twice does not write
        // the value again.
        if (!IsListed(text, parts.strFolder)) {
            std::string updated;
            try {
                updated = WithFolder(text, parts.strFolder);
            } catch (const std::bad_alloc&) {
                log.Write("installing ocx: can't allocate key memory\n");
                return Failed(outcome, ERROR_NOT_ENOUGH_MEMORY);
            }
            // The value keeps the type it had, REG_EXPAND_SZ for example, and does not become
            // REG_SZ.
            rc = WriteText(key.get(), type, updated);
            if (rc != ERROR_SUCCESS) {
                log.Printf("installing ocx: can't set key value: 'Location', error %d\n", static_cast<int>(rc));
                return Failed(outcome, static_cast<DWORD>(rc));
            }
        }
    }
    key.reset();

    // There are two ways on from here: success now returns at once, while a delayed copy or a
    // non-zero exit code goes on to RunOnce. If RegSvr32 cannot even be started, that is an error
    // and no RunOnce value is written.
    if (!outcome.bDelayed) {
        DWORD exitCode = 0;
        if (DWORD error = RunRegSvr32(command, log, exitCode))
            return Failed(outcome, error);
        if (exitCode == 0)
            return outcome;
        // The file is in place but would not register, perhaps because something it needs waits
        // for the restart. The same command is tried again then.
        outcome.bDelayed = true;
    }

    UniqueRegKey runOnce;
    // The query right is asked for beside the write right because NewRunOnceName looks for a free
    // name through this handle.
    LONG rc = RegCreateKeyExA(HKEY_LOCAL_MACHINE, kRunOnceKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                              KEY_WRITE | KEY_QUERY_VALUE, nullptr, runOnce.put(), nullptr);
    if (rc != ERROR_SUCCESS) {
        log.Printf("installing ocx: can't create key %s, error %d\n", kRunOnceKey, static_cast<int>(rc));
        return Failed(outcome, static_cast<DWORD>(rc));
    }
    const std::string name = NewRunOnceName(runOnce.get(), modulePath);
    rc = RegSetValueExA(runOnce.get(), name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(command.c_str()),
                        static_cast<DWORD>(command.size() + 1));
    if (rc != ERROR_SUCCESS) {
        log.Printf("installing ocx: can't set key value, error %d\n", static_cast<int>(rc));
        return Failed(outcome, static_cast<DWORD>(rc));
    }
    // Handed over only once the value is written, so the outcome never names a value that was not
    // set. DeleteRunOnceValue takes this name to withdraw the command.
    outcome.strRunOnceName = name;
    return outcome;
}

ModuleOutcome UnregisterSharedModule(const std::string& modulePath, SetupLog& log, const ModuleFileHooks& hooks)
{
    ModuleOutcome outcome;
    const std::string system = SystemFolder(log);
    if (system.empty())
        return Failed(outcome, GetLastError());
    ModulePath parts;
    if (!SplitModulePath(modulePath, parts)) {
        log.Printf("removing ocx: \"%s\" is no module path with its folder\n", modulePath.c_str());
        return Failed(outcome, ERROR_INVALID_NAME);
    }
    const std::string keyPath = ModuleKeyOf(parts.strName);
    // Read before the folder is taken off the list; RestoreLocationState needs the list as it was,
    // this folder included.
    outcome.before = ReadLocationState(parts.strName);

    UniqueRegKey key;
    // If the key does not open, no other copy is known, and the module is handled as the last one
    // further down.
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, keyPath.c_str(), 0, KEY_QUERY_VALUE | KEY_SET_VALUE, key.put()) ==
        ERROR_SUCCESS) {
        DWORD type = REG_SZ, size = 0;
        LONG rc = RegQueryValueExA(key.get(), kLocationValue, nullptr, &type, nullptr, &size);
        // Falls out of the block without an error and goes on to the removal of the last copy.
        if (rc == ERROR_FILE_NOT_FOUND || (rc == ERROR_SUCCESS && size == 0)) {
            // A list that names nobody: this copy is the last one known.
            log.Printf("removing ocx: 'Location' of %s is missing or empty\n", keyPath.c_str());
        } else {
            std::string data;
            try {
                // A failed size query skips the read and keeps its error, which the test below
                // reports.
                if (rc == ERROR_SUCCESS)
                    rc = ReadValue(key.get(), type, data);
            } catch (const std::bad_alloc&) {
                log.Write("removing ocx: can't allocate memory\n");
                return Failed(outcome, ERROR_NOT_ENOUGH_MEMORY);
            }
            if (rc != ERROR_SUCCESS) {
                log.Printf("removing ocx: can't get key value: 'Location, error %d\n", static_cast<int>(rc));
                return Failed(outcome, static_cast<DWORD>(rc));
            }
            if (type != REG_SZ && type != REG_EXPAND_SZ)
                log.Printf("removing ocx: 'Location' of %s has type %lu: its bytes are read as text\n",
                           keyPath.c_str(), static_cast<unsigned long>(type));
            std::string text = LocationText(reinterpret_cast<const BYTE*>(data.data()), data.size());
            std::string updated;
            // A folder that is not on the list is no error: nothing is written, and the other
            // folders are still looked at.
            if (WithoutFolder(text, parts.strFolder, updated)) {
                rc = WriteText(key.get(), type, updated);
                if (rc != ERROR_SUCCESS) {
                    log.Printf("removing ocx: can't set key value: 'Location, error %d\n", static_cast<int>(rc));
                    return Failed(outcome, static_cast<DWORD>(rc));
                }
                // The search for remaining copies must use the shortened list. This copy's file is
                // still on the disk, so with its folder left in it would count as a holder of
                // itself.
                text = updated;
            }
            key.reset();
            const std::vector<std::string> entries = LocationEntries(text);
            LogPassedOver(log, entries, parts.strName);
            // Filled in by hand so that HoldingFolders can judge the list just written without
            // reading the registry again.
            LocationState now;
            now.bKey = now.bValue = true;
            now.strData = text;
            const std::vector<std::string> holders = HoldingFolders(now, parts.strName);
            // Listed folders that are malformed or no longer hold the file do not keep the module
            // alive; if none is left, the removal goes on as for the last copy.
            if (!holders.empty()) {
                // The registration must name a copy that stays.
                for (const std::string& folder : holders) {
                    // The copies are registered in list order, so the last one listed has the
                    // final word on what the registration names.
                    const std::string command = RegisterCommand(system, folder + parts.strName);
                    if (command.empty()) {
                        log.Printf("removing ocx: the command line for %s%s is too long\n", folder.c_str(),
                                   parts.strName.c_str());
                        // One path that is too long does not keep the other copies from being
                        // registered.
                        continue;
                    }
                    log.Write(command).EndLine();
                    DWORD exitCode = 0;
                    // Failing to start RegSvr32 ends the removal. A non-zero exit code is only
                    // logged, and the next copy is tried.
                    if (DWORD error = RunRegSvr32(command, log, exitCode))
                        return Failed(outcome, error);
                }
                // Other copies are in use, so the key stays, and neither the unregistering nor the
                // deletion of this copy's file takes place here.
                return outcome;
            }
        }
    }
    // Closed here for the paths that fell through with the key still open, since it is deleted at
    // the end.
    key.reset();

    // The last copy: nothing may stay registered, listed or on the disk.
    const std::string command = UnregisterCommand(system, modulePath);
    // The folder may already be off the list at this point, so a caller that wants to undo a
    // failure needs the state in the outcome.
    if (command.empty()) {
        log.Printf("removing ocx: the command line for %s is longer than %u characters\n", modulePath.c_str(),
                   static_cast<unsigned>(kCommandRoom - 1));
        return Failed(outcome, ERROR_FILENAME_EXCED_RANGE);
    }
    // The backup must be taken before RegSvr32 and the deletion, while the file is still there.
    // Without a hook the step counts as done. A file that has vanished or is held by a program
    // does not stop the removal; any other backup error does, before the module is changed.
    if (IsExistingFile(modulePath)) {
        const DWORD error = hooks.backupFile ? hooks.backupFile(modulePath) : 0;
        // A held copy cannot go now either: it is deleted at the next start.
        if (error && error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND && !IsSharingError(error)) {
            log.Printf("removing ocx: can't delete %s without its backup (error %lu)\n", modulePath.c_str(),
                       static_cast<unsigned long>(error));
            return Failed(outcome, error);
        }
    }
    // Must run while the file exists, because RegSvr32 loads the module to unregister it. Its exit
    // code is logged but does not stop the deletion.
    DWORD exitCode = 0;
    if (DWORD error = RunRegSvr32(command, log, exitCode))
        return Failed(outcome, error);
    // Says that RegSvr32 ran, not that it succeeded. It is set before the deletion, so an outcome
    // that fails further down still shows it.
    outcome.bUnregistered = true;

    if (!DeleteFileA(modulePath.c_str())) {
        const DWORD error = GetLastError();
        // A file that is already gone is what was wanted, so only other errors lead to a deletion
        // at the restart.
        if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) {
            if (hooks.noteInUse)
                hooks.noteInUse(modulePath);
            // With no new name the file is to be deleted instead of renamed. If even that cannot
            // be arranged, the error reported is the one from the first attempt to delete.
            if (!ScheduleRename(modulePath, nullptr)) {
                log.Printf("removing ocx: can't delete %s (error %lu)\n", modulePath.c_str(),
                           static_cast<unsigned long>(error));
                return Failed(outcome, error);
            }
            log.Printf("removing ocx: %s is in use (error %lu): it is deleted at the next restart\n",
                       modulePath.c_str(), static_cast<unsigned long>(error));
            outcome.bDelayed = true;
        }
    }
    UniqueRegKey doomed;
    // Opened again with full access, as the subkeys must be listed and deleted before the key can
    // go. A failure here is only logged: the module is already unregistered and its file gone or
    // due to go, so the outcome stays a success.
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, keyPath.c_str(), 0, KEY_ALL_ACCESS, doomed.put()) == ERROR_SUCCESS) {
        DeleteRegistrySubkeys(doomed.get());
        doomed.reset();
        const LONG rc = RegDeleteKeyA(HKEY_LOCAL_MACHINE, keyPath.c_str());
        if (rc != ERROR_SUCCESS)
            log.Printf("removing ocx: can't delete key %s, error %d\n", keyPath.c_str(), static_cast<int>(rc));
    }
    return outcome;
}

} // namespace modules
