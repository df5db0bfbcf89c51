#pragma once
#include "base/OsVersion.h"

#include <windows.h>

#include <string>

// The driver update found no device with the hardware ID (SetupAPI's ERROR_NO_SUCH_DEVINST).
const DWORD kNoSuchDeviceInstance = 0xE000020B;

// Windows 98/ME and Windows 2000 on have the device installer the devices of a product need.
bool InstallsDevices(const OsVersion& version);
// Devices are removed on Windows 2000 and later only.
bool RemovesDevices(const OsVersion& version);

// A device setup class GUID in its usual text form, with or without braces; false (and a zero
// GUID) for anything else.
bool ParseClassGuid(const std::string& text, GUID& guid);

// The HRESULT a SetupAPI or Windows error code is known by, for its system text.
DWORD ErrorAsHresult(DWORD error);

// True when the device's hardware-ID list (strings one after another, within `size` bytes)
// holds `hardwareId` exactly, case and all.
bool ListsHardwareId(const char* list, DWORD size, const std::string& hardwareId);

// The INF's own file name from a class's "InfPath" value, for the system's INF folder; empty
// when the value is no plain file name (a path that could reach out of that folder).
std::string InfFileNameOf(const std::string& infPath);
// The same file with the extension ".pnf" (the system's precompiled copy).
std::string PrecompiledInfName(const std::string& infName);

// What a component's driver installation asks of the system; the system's own in a run, a
// test's in the rule's tests.
class DriverPackageCalls {
public:
    // UpdateDriverForPlugAndPlayDevices without flags; false with the error when it failed.
    virtual bool UpdateDriver(const std::string& hardwareId, const std::string& infPath, bool& rebootNeeded,
                              DWORD& error) = 0;
    // SetupCopyOEMInf could be found.
    virtual bool CanCopyOemInf() = 0;
    // SetupCopyOEMInf from a path, no copy style flags; the name the system gave the copy.
    virtual bool CopyOemInf(const std::string& infPath, std::string& destination, DWORD& error) = 0;

protected:
    ~DriverPackageCalls() = default;
};

struct DriverOutcome {
    bool bInstalling = false;      // no device had the ID: the package was copied in, not updated
    bool bCopyUnavailable = false; // it had to be copied, but the system has no copy function
    bool bSucceeded = false;
    DWORD dwError = 0;
    bool bRebootNeeded = false;
    std::string strOemName; // the copy's name in the system's INF folder
};

// Updates the driver of the devices with the hardware ID; when there is none, copies the
// package in so that a device that comes later finds it.
DriverOutcome InstallDriverPackage(DriverPackageCalls& calls, const std::string& hardwareId,
                                   const std::string& infPath);

// "installing" or "updating".
const char* DriverVerb(const DriverOutcome& outcome);
// The report's log line for `script`'s InstallDevice line (its INF field as written).
std::string DriverReportLine(const DriverOutcome& outcome, const std::string& script, const std::string& infField,
                             const std::string& hardwareId);
// The box a failed driver shows outside silent runs.
std::string DriverFailureMessage(const DriverOutcome& outcome, const std::string& hardwareId);
