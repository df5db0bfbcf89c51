/*
 * Carries out the device lines of a component's script: "InstallDevice" gives an INF and a
 * hardware ID, "RemoveDevice" gives a device class. An installation first has DeviceInstaller make
 * sure that a device lists the ID. On systems other than 9x it then runs InstallDriverPackage over
 * SystemDriverCalls, and this second pass supplies the reported outcome. The steps return 0
 * whether or not they did their work, so a failure shows in the log or a message box and not in
 * the step's result. A needed restart is passed on through the StepContext.
 */
#include "integration/DeviceSteps.h"

#include "base/Paths.h"
#include "base/Prompt.h"
#include "base/SetupLog.h"
#include "base/SystemLibrary.h"
#include "components/Component.h"
#include "engine/Installer.h"
#include "engine/StepContext.h"
#include "integration/DeviceRules.h"
#include "integration/Devices.h"

namespace {
// Both fields of the device lines are read with room for this many characters.
const DWORD kFieldSize = 261;

// Gives the version rule the form a StepCondition holds, a test of the run's facts.
bool DevicesInstallable(const RunFacts& facts) { return InstallsDevices(facts.os); }
bool DevicesRemovable(const RunFacts& facts) { return RemovesDevices(facts.os); }

void ShowError(const char* text) { AskRun(text, MB_OK, MB_ICONERROR); }

// The driver package's calls as the running system answers them: newdev's update, and
// SetupAPI's copy into the INF folder.
class SystemDriverCalls final : public DriverPackageCalls {
public:
    using UpdateDriverFn = BOOL(WINAPI*)(HWND, LPCSTR, LPCSTR, DWORD, PBOOL);
    using CopyOemInfFn = BOOL(WINAPI*)(PCSTR, PCSTR, DWORD, DWORD, PSTR, DWORD, PDWORD, PSTR*);

    // The update pointer must not be null, since UpdateDriver calls it untested. The copy pointer
    // may be null, which CanCopyOemInf reports. Both point into libraries the caller has to keep
    // loaded for as long as they are called.
    SystemDriverCalls(UpdateDriverFn update, HMODULE setupApi)
        : m_pUpdate(update), m_pCopy(GetProcAddressAs<CopyOemInfFn>(setupApi, "SetupCopyOEMInfA"))
    {
    }

    bool UpdateDriver(const std::string& hardwareId, const std::string& infPath, bool& rebootNeeded,
                      DWORD& error) override
    {
        BOOL reboot = FALSE;
        // Cleared first, so that a call that sets no error is read as 0 and not as whatever an
        // earlier call left.
        SetLastError(0);
        const BOOL updated = m_pUpdate(nullptr, hardwareId.c_str(), infPath.c_str(), 0, &reboot);
        error = GetLastError();
        rebootNeeded = reboot != FALSE;
        return updated != FALSE;
    }
    bool CanCopyOemInf() override { return m_pCopy != nullptr; }
    bool CopyOemInf(const std::string& infPath, std::string& destination, DWORD& error) override
    {
        char name[MAX_PATH] = "";
        SetLastError(0);
        // With SPOST_PATH and no source location, the INF's own folder counts as the package's
        // media.
        const BOOL copied = m_pCopy(infPath.c_str(), nullptr, SPOST_PATH, 0, name, MAX_PATH, nullptr, nullptr);
        error = GetLastError();
        destination = name;
        return copied != FALSE;
    }

private:
    UpdateDriverFn m_pUpdate;
    CopyOemInfFn m_pCopy;
};

// The file name and extension of the INF field, in the component's own folder.
std::string PackagePath(StepContext& context, const Component& component, const std::string& field)
{
    // Whatever folder or drive the script wrote is dropped: "drivers\dev.inf" and "c:dev.inf" both
    // become "dev.inf", looked for in the component's folder.
    const size_t slash = field.find_last_of("\\/:");
    const std::string name = slash == std::string::npos ? field : field.substr(slash + 1);
    const std::string folder =
        component.FullFolder().empty() ? context.Record().ComponentFolderPath(component) : component.FullFolder();
    return JoinPath(folder, name);
}

// Updates or installs the package's driver for the hardware ID and reports it.
void InstallDriver(StepContext& context, const Component& component, const std::string& infField,
                   const std::string& hardwareId, const std::string& infPath)
{
    SetupLog& log = context.Log();
    UniqueLibrary newDev = LoadSystemLibrary("newdev.dll");
    if (!newDev) {
        log.Write("Can't load newdev.dll!\n");
        ShowError("Can't load newdev.dll!\n");
        return;
    }
    auto update = GetProcAddressAs<SystemDriverCalls::UpdateDriverFn>(newDev.get(), "UpdateDriverForPlugAndPlayDevicesA");
    if (!update) {
        log.Write("Can't find function in newdev.dll!\n");
        ShowError("Can't find function in newdev.dll!\n");
        return;
    }
    // The copy function matters only when no device has the ID, so its absence is not an error
    // yet; it comes back as bCopyUnavailable.
    UniqueLibrary setupApi = LoadSystemLibrary("setupapi.dll");
    SystemDriverCalls calls(update, setupApi.get());
    const DriverOutcome outcome = InstallDriverPackage(calls, hardwareId, infPath);
    // The update pointer held by `calls` must not be called from here on; the rest works from the
    // outcome alone.
    newDev.reset();
    if (outcome.bCopyUnavailable) {
        log.Write("Can't find SetupCopyOEMInf function in setupapi.dll!\n");
        ShowError("Can't find SetupCopyOEMInf function in setupapi.dll!\n");
        return;
    }
    if (outcome.bInstalling)
        log.Printf("OemInf destination name = %s\n", outcome.strOemName.c_str());
    // Looked at before success is, so a restart asked for by a failed update still counts. The
    // flag is only raised here, which keeps a request made by another component.
    if (outcome.bRebootNeeded)
        context.SetRestartNeeded(true);
    log.Write(DriverReportLine(outcome, component.FileName(), infField, hardwareId));
    if (outcome.bSucceeded) {
        log.Printf("Reboot %s required\n", outcome.bRebootNeeded ? "is" : "is not");
        return;
    }
    if (!context.Record().m_bSilent)
        ShowError(DriverFailureMessage(outcome, hardwareId).c_str());
}
} // namespace

const StepCondition kDevicesInstallable = {"Windows 98/ME or 2000 on", DevicesInstallable, false};
const StepCondition kDevicesRemovable = {"Windows 2000 on", DevicesRemovable, false};

namespace steps {

// Only logs. InstallDevice does not repeat this version test; it just tells 9x from the other
// systems.
DWORD BeginDeviceInstallation(StepContext& context)
{
    if (InstallsDevices(context.Record().m_osVersion))
        context.Log().Write("Enumerate components").EndLine();
    else
        context.Log().Write("This key suported only for win98 or later AND win2k or later").EndLine();
    return 0;
}

DWORD InstallDevice(StepContext& context)
{
    Component& component = *context.Current();
    SetupLog& log = context.Log();
    log.Write("Component ").Write(component.Title()).Write(" selected").EndLine();
    if (!component.IsToInstall()) {
        log.Write("Component not selected\n");
        return 0;
    }
    const std::string section = "DefaultInstall" + context.OsSuffix();
    char infField[kFieldSize] = "";
    char hardwareId[kFieldSize] = "";
    // The line has to be found first, as the fields are read from it: 1 is the INF, 2 the hardware
    // ID.
    if (!component.FindLine(section.c_str(), "InstallDevice") || !component.GetStringInto(infField, kFieldSize, 1)) {
        log.Printf("%s not found\n", "InstallDevice");
        return 0;
    }
    // An ID that is there but empty counts as missing, so no device is created with a blank ID.
    if (!component.GetStringInto(hardwareId, kFieldSize, 2) || !hardwareId[0]) {
        log.Printf("ERROR : ignoring \"%s\" key in file \"%s\", because missed HardwareId\n", "InstallDevice",
                   component.FileName().c_str());
        return 0;
    }
    const std::string infPath = PackagePath(context, component, infField);
    bool reboot = false;
    DeviceInstaller devices(log);
    // On 9x the work ends with the device itself: newdev's update is not called and no driver
    // report is written.
    if (context.Record().m_osVersion.Is9x()) {
        devices.PrepareDevice(hardwareId, infPath, reboot, DeviceInstaller::Mode::k9x);
        if (reboot)
            context.SetRestartNeeded(true);
        log.Write("InstallDevice9x complete\n");
        return 0;
    }
    // Its outcome is not what the report says: the last update below decides that.
    devices.PrepareDevice(hardwareId, infPath, reboot, DeviceInstaller::Mode::kNT);
    if (reboot)
        context.SetRestartNeeded(true);
    // Runs even when the preparation failed: if no device has the ID, the package is still copied
    // in for one that comes later.
    InstallDriver(context, component, infField, hardwareId, infPath);
    return 0;
}

DWORD BeginDeviceRemoval(StepContext& context)
{
    if (!RemovesDevices(context.Record().m_osVersion))
        context.Log().Write("This key suported only for win2k or later").EndLine();
    return 0;
}

DWORD RemoveDevice(StepContext& context)
{
    Component& component = *context.Current();
    const std::string section = "DefaultUninstall" + context.OsSuffix();
    char classText[kFieldSize] = "";
    // A component without the line has no device to remove, so this ends without a log entry.
    if (!component.FindLine(section.c_str(), "RemoveDevice") || !component.GetStringInto(classText, kFieldSize, 1))
        return 0;
    DeviceInstaller devices(context.Log());
    devices.RemoveClassDevice(classText);
    return 0;
}

} // namespace steps
