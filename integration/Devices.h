#pragma once
#include "base/Handles.h"

#include <windows.h>
#include <setupapi.h>

#include <memory>
#include <string>

class SetupLog;

// The device installer of the system as the product's components use it: SetupAPI's device
// functions and newdev's driver update, bound at run time from the system folder so that the
// program still starts where they are missing.
class DeviceInstaller {
public:
    enum class Mode { k9x = 1, kNT = 2 };
    enum PrepareResult { kLibraryMissing = 0, kPrepared = 1, kNoDevice = 2 };

    explicit DeviceInstaller(SetupLog& log);
    ~DeviceInstaller();
    DeviceInstaller(const DeviceInstaller&) = delete;
    DeviceInstaller& operator=(const DeviceInstaller&) = delete;

    // Makes sure a device lists the hardware ID: updates the driver of one that does (NT), else
    // creates a root-enumerated device for it. A missing library is logged and shown.
    PrepareResult PrepareDevice(const std::string& hardwareId, const std::string& infPath, bool& rebootNeeded,
                                Mode mode);

    // A present device lists the hardware ID. False otherwise, with the last error telling why
    // (ERROR_NO_MORE_ITEMS: the search found nothing).
    bool FindExistingDevice(const std::string& hardwareId);

    // Creates and registers a root-enumerated device for the hardware ID and, on NT, installs the
    // driver from the INF on it.
    bool InstallRootEnumeratedDriver(const std::string& hardwareId, const std::string& infPath, bool& rebootNeeded,
                                     Mode mode);

    // Removes the first present device of the class and the system's copy of the INF its driver
    // came from. Every failure is logged; nothing is raised.
    void RemoveClassDevice(const std::string& classText);

    // The "InfPath" of the class's first driver.
    bool FindClassInfPath(const GUID& classGuid, std::string& name);

private:
    struct Functions;

    bool BindNewDev();
    bool BindDeviceFunctions();
    bool BindRemovalFunctions();
    bool UpdateDriver(const std::string& hardwareId, const std::string& infPath, DWORD flags, bool& rebootNeeded);
    // The device has a driver key: a driver was installed on it.
    bool HasDriver(HDEVINFO devices, SP_DEVINFO_DATA& device);
    // Logs a failure and its text the way the device log has them ("Error = %08X").
    void LogError(DWORD error);
    void DeleteClassInfs(const GUID& classGuid);

    SetupLog& m_log;
    UniqueLibrary m_hSetupApi;
    UniqueLibrary m_hNewDev;
    std::unique_ptr<Functions> m_pFunctions;
};
