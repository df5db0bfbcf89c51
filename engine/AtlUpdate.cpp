#include "engine/EngineSteps.h"

#include "base/Handles.h"
#include "base/SystemLibrary.h"
#include "engine/InstallError.h"
#include "engine/Installer.h"
#include "engine/StepContext.h"

#include <vector>

namespace {
const char kRunOnceKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce";

// Puts the new library in place of "ATL.dll" at the next start and now, as far as it goes.
void ReplaceLibrary(StepContext& context, const std::string& folder, const std::string& target)
{
    SetupLog& log = context.Log();
    if (context.IsNT()) {
        std::string fresh = folder + "\\ATLu.dll";
        log.Write("Replacing on reboot ").Write(fresh).EndLine();
        log.Write("to ").Write(target).EndLine();
        CopyFileA(fresh.c_str(), target.c_str(), FALSE);
        const DWORD copyError = GetLastError();
        log.Write("Copy error ").WriteUnsigned(copyError).EndLine();
        ScheduleRename(fresh, target.c_str());
        std::string ansi = folder + "\\ATLa.dll";
        log.Write("Deleting ").Write(ansi).EndLine();
        DeleteFileA(ansi.c_str());
        const DWORD deleteError = GetLastError();
        log.Write("Delete error ").WriteUnsigned(deleteError).EndLine();
        return;
    }
    std::string fresh = folder + "\\ATLa.dll";
    log.Write("Replacing on reboot ").Write(fresh).EndLine();
    log.Write("to ").Write(target).EndLine();
    char shortFresh[MAX_PATH] = "", shortTarget[MAX_PATH] = "";
    if (!GetShortPathNameA(fresh.c_str(), shortFresh, MAX_PATH))
        lstrcpynA(shortFresh, fresh.c_str(), MAX_PATH);
    if (!GetShortPathNameA(target.c_str(), shortTarget, MAX_PATH))
        lstrcpynA(shortTarget, target.c_str(), MAX_PATH);
    ScheduleRename(shortFresh, shortTarget);
    CopyFileA(fresh.c_str(), target.c_str(), FALSE);
    std::string unicode = folder + "\\ATLu.dll";
    log.Write("Deleting ").Write(unicode).EndLine();
    DeleteFileA(unicode.c_str());
}

// Runs the registration and gives its exit code, or the error that kept it from starting.
DWORD RunRegistration(SetupLog& log, const std::string& command)
{
    log.Printf("Executing %s\n", command.c_str());
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    std::vector<char> line(command.begin(), command.end());
    line.push_back(0);
    UniqueProcessInformation process;
    if (!CreateOwnedProcess(nullptr, line.data(), FALSE, NORMAL_PRIORITY_CLASS, nullptr, startup, process)) {
        const DWORD error = GetLastError();
        log.Printf("Error %d\n", static_cast<int>(error));
        return error;
    }
    process.closeThread();
    WaitForSingleObject(process.process(), INFINITE);
    DWORD exitCode = 0;
    GetExitCodeProcess(process.process(), &exitCode);
    log.Printf("Exit code %d\n", static_cast<int>(exitCode));
    return exitCode;
}

// The registration runs again at the next start.
void RegisterAtNextStart(SetupLog& log, const std::string& command)
{
    UniqueRegKey key;
    LONG rc = RegCreateKeyExA(HKEY_LOCAL_MACHINE, kRunOnceKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE,
                              nullptr, key.put(), nullptr);
    if (rc != ERROR_SUCCESS) {
        log.Printf("Can't create key %s, error %d\n", kRunOnceKey, static_cast<int>(rc));
        RaiseError(static_cast<DWORD>(rc));
    }
    rc = RegSetValueExA(key.get(), "AAAAAAAAAAAA", 0, REG_SZ, reinterpret_cast<const BYTE*>(command.c_str()),
                        static_cast<DWORD>(command.size() + 1));
    if (rc != ERROR_SUCCESS) {
        log.Printf("Can't set key value, error %d\n", static_cast<int>(rc));
        RaiseError(static_cast<DWORD>(rc));
    }
}
} // namespace

namespace steps {

DWORD UpdateAtl(StepContext& context)
{
    SetupLog& log = context.Log();
    const std::string folder = SystemFolder();
    if (folder.empty()) {
        const DWORD error = GetLastError();
        log.Write("Failed to get systemdir. Error code ").WriteUnsigned(error).EndLine();
        return 0;
    }
    std::string target = folder + "\\ATL.dll";
    ReplaceLibrary(context, folder, target);

    std::string command = "\"" + folder + "\\RegSvr32.exe\" /s \"" + target + "\"";
    if (command.size() > MAX_PATH - 1)
        command.resize(MAX_PATH - 1);
    if (RunRegistration(log, command) != 0)
        RegisterAtNextStart(log, command);
    context.SetRestartNeeded(true);
    return 0;
}

} // namespace steps
