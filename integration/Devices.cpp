/*
 * Creates, updates and removes devices through SetupAPI and newdev functions looked up at run
 * time, whose pointers sit in one Functions table per DeviceInstaller. PrepareDevice fills the
 * table, searches the present devices for the hardware ID, and then updates the driver found there
 * or builds a root-enumerated device. RemoveClassDevice binds a smaller set, deletes the class's
 * INF files and removes one device. A function may be called through the table only after its
 * binding succeeded. Some results travel in the thread's last error, so the order of logging,
 * cleanup and SetLastError matters.
 */
#include "integration/Devices.h"

#include "base/Prompt.h"
#include "base/SetupLog.h"
#include "base/SystemLibrary.h"
#include "integration/DeviceRules.h"
#include "script/InfFile.h"

#include <cstdint>
#include <vector>

namespace {
const DWORD kInstallFlagForce = 0x00000001; // INSTALLFLAG_FORCE
// In bytes, about one megabyte, allocated anew for each device looked at. A longer list is read
// again with the size the system asks for.
const DWORD kHardwareIdBufferSize = 0xFFFFF;
const DWORD kClassNameSize = 32;
const DWORD kClassDescriptionSize = 1024;
// InstallRootEnumeratedDriver sets this itself, for an update that reported success but left the
// device without a driver.
const DWORD kNoDriverSelected = 0xE0000203; // ERROR_NO_DRIVER_SELECTED

using UpdateDriverFn = BOOL(WINAPI*)(HWND, LPCSTR, LPCSTR, DWORD, PBOOL);

void ShowError(const char* text) { AskRun(text, MB_OK, MB_ICONERROR); }

// For log lines only: a 64-bit value loses its upper half, so the result can't be turned back into
// a handle or pointer.
unsigned AsHex(const void* value) { return static_cast<unsigned>(reinterpret_cast<uintptr_t>(value)); }
} // namespace

// The pointers are null until a Bind method fills them, and hold only while the libraries owned by
// the same DeviceInstaller stay loaded. decltype takes each signature from the SetupAPI header
// without linking to the function.
struct DeviceInstaller::Functions {
    decltype(&SetupDiGetClassDevsA) getClassDevs = nullptr;
    decltype(&SetupDiEnumDeviceInfo) enumDeviceInfo = nullptr;
    decltype(&SetupDiGetDeviceRegistryPropertyA) getDeviceRegistryProperty = nullptr;
    decltype(&SetupDiDestroyDeviceInfoList) destroyDeviceInfoList = nullptr;
    decltype(&SetupDiGetINFClassA) getInfClass = nullptr;
    decltype(&SetupDiCreateDeviceInfoList) createDeviceInfoList = nullptr;
    decltype(&SetupDiCreateDeviceInfoA) createDeviceInfo = nullptr;
    decltype(&SetupDiSetDeviceRegistryPropertyA) setDeviceRegistryProperty = nullptr;
    decltype(&SetupDiCallClassInstaller) callClassInstaller = nullptr;
    decltype(&SetupDiRegisterDeviceInfo) registerDeviceInfo = nullptr;
    decltype(&SetupDiInstallDevice) installDevice = nullptr;
    decltype(&SetupDiGetDeviceInstallParamsA) getDeviceInstallParams = nullptr;
    decltype(&SetupDiGetClassDescriptionA) getClassDescription = nullptr;
    decltype(&SetupDiRemoveDevice) removeDevice = nullptr;
    decltype(&SetupDiOpenClassRegKey) openClassRegKey = nullptr;
    // The one entry from newdev.dll. PrepareDevice leaves it unbound in 9x mode, so UpdateDriver
    // is for NT mode only.
    UpdateDriverFn updateDriver = nullptr;
};

namespace {
// A device information set, destroyed through the bound function that made it possible.
class DeviceInfoSet {
public:
    // Takes over the set. A failed handle may be passed in too; the caller tests the object
    // afterwards.
    DeviceInfoSet(HDEVINFO set, decltype(&SetupDiDestroyDeviceInfoList) destroy) : m_hSet(set), m_pDestroy(destroy) {}
    ~DeviceInfoSet() { reset(); }
    DeviceInfoSet(const DeviceInfoSet&) = delete;
    DeviceInfoSet& operator=(const DeviceInfoSet&) = delete;

    HDEVINFO get() const { return m_hSet; }
    // SetupAPI reports a failed set as INVALID_HANDLE_VALUE, not as null; both are taken as no
    // set.
    explicit operator bool() const { return m_hSet != INVALID_HANDLE_VALUE && m_hSet != nullptr; }
    // Keeps the thread's last error, like the other owners.
    void reset()
    {
        if (*this && m_pDestroy) {
            const DWORD error = GetLastError();
            m_pDestroy(m_hSet);
            SetLastError(error);
        }
        // Marks the set as gone, so the destructor does nothing after an explicit reset and the
        // set is destroyed once.
        m_hSet = INVALID_HANDLE_VALUE;
    }

private:
    HDEVINFO m_hSet;
    decltype(&SetupDiDestroyDeviceInfoList) m_pDestroy;
};

// The signature comes from the field passed in, not from the name. A name paired with another
// function's field would still compile and then be called with the wrong arguments.
template <typename Fn>
bool Bind(HMODULE module, const char* name, Fn& function)
{
    function = GetProcAddressAs<Fn>(module, name);
    return function != nullptr;
}
} // namespace

DeviceInstaller::DeviceInstaller(SetupLog& log) : m_log(log), m_pFunctions(new Functions) {}

// Defined here because unique_ptr can delete Functions only where the struct is complete; the
// header just declares it.
DeviceInstaller::~DeviceInstaller() = default;

// A missing library and a missing function give the same false. A library once loaded is kept for
// later calls, while a failed load is tried again.
bool DeviceInstaller::BindNewDev()
{
    if (!m_hNewDev)
        m_hNewDev = LoadSystemLibrary("newdev.dll");
    return Bind(m_hNewDev.get(), "UpdateDriverForPlugAndPlayDevicesA", m_pFunctions->updateDriver);
}

// The chain stops at the first function not found and leaves the later ones unbound, so after
// false the table must not be used for an installation, not even in part.
bool DeviceInstaller::BindDeviceFunctions()
{
    if (!m_hSetupApi)
        m_hSetupApi = LoadSystemLibrary("setupapi.dll");
    HMODULE module = m_hSetupApi.get();
    Functions& f = *m_pFunctions;
    // In the order the device log has always named them; every one is needed.
    return Bind(module, "SetupDiGetClassDevsA", f.getClassDevs) && Bind(module, "SetupDiEnumDeviceInfo", f.enumDeviceInfo) &&
           Bind(module, "SetupDiGetDeviceRegistryPropertyA", f.getDeviceRegistryProperty) &&
           Bind(module, "SetupDiDestroyDeviceInfoList", f.destroyDeviceInfoList) &&
           Bind(module, "SetupDiGetINFClassA", f.getInfClass) &&
           Bind(module, "SetupDiCreateDeviceInfoList", f.createDeviceInfoList) &&
           Bind(module, "SetupDiCreateDeviceInfoA", f.createDeviceInfo) &&
           Bind(module, "SetupDiSetDeviceRegistryPropertyA", f.setDeviceRegistryProperty) &&
           Bind(module, "SetupDiCallClassInstaller", f.callClassInstaller) &&
           Bind(module, "SetupDiRegisterDeviceInfo", f.registerDeviceInfo) &&
           Bind(module, "SetupDiInstallDevice", f.installDevice) &&
           Bind(module, "SetupDiGetDeviceInstallParamsA", f.getDeviceInstallParams);
}

// Asks only for what a removal calls, so devices can still be removed where a function needed only
// for installing is missing.
bool DeviceInstaller::BindRemovalFunctions()
{
    if (!m_hSetupApi)
        m_hSetupApi = LoadSystemLibrary("setupapi.dll");
    HMODULE module = m_hSetupApi.get();
    Functions& f = *m_pFunctions;
    return Bind(module, "SetupDiGetClassDescriptionA", f.getClassDescription) &&
           Bind(module, "SetupDiGetClassDevsA", f.getClassDevs) && Bind(module, "SetupDiEnumDeviceInfo", f.enumDeviceInfo) &&
           Bind(module, "SetupDiRemoveDevice", f.removeDevice) &&
           Bind(module, "SetupDiDestroyDeviceInfoList", f.destroyDeviceInfoList);
}

// Leaves the last error at 0 on success and at the call's own error on failure, which
// InstallRootEnumeratedDriver reads.
bool DeviceInstaller::UpdateDriver(const std::string& hardwareId, const std::string& infPath, DWORD flags,
                                   bool& rebootNeeded)
{
    BOOL reboot = FALSE;
    SetLastError(0);
    const BOOL updated = m_pFunctions->updateDriver(nullptr, hardwareId.c_str(), infPath.c_str(), flags, &reboot);
    const DWORD error = GetLastError();
    // Only ever raised: a restart asked for by an earlier call is kept.
    if (reboot)
        rebootNeeded = true;
    SetLastError(updated ? 0 : error);
    return updated != FALSE;
}

void DeviceInstaller::LogError(DWORD error)
{
    const DWORD hresult = ErrorAsHresult(error);
    char text[1024] = "";
    // No arguments are supplied for placeholders such as %1, hence IGNORE_INSERTS. If the system
    // has no text for the HRESULT, InfFile::ErrorText is asked with the original code instead.
    if (!FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, hresult, 0, text,
                        sizeof text, nullptr))
        InfFile::ErrorText(error, text, sizeof text);
    m_log.Printf("Error = %08X\n%s\n", static_cast<unsigned>(hresult), text);
}

// In 9x mode a device that lists the ID is enough for kPrepared. In NT mode the forced update has
// to succeed as well.
DeviceInstaller::PrepareResult DeviceInstaller::PrepareDevice(const std::string& hardwareId,
                                                              const std::string& infPath, bool& rebootNeeded,
                                                              Mode mode)
{
    const char* missing = nullptr;
    // 9x mode skips newdev altogether. In NT mode a failure there ends the checks, so one message
    // is shown even if both libraries are missing.
    if (mode == Mode::kNT && !BindNewDev())
        missing = "Can't load newdev.dll!\n";
    else if (!BindDeviceFunctions())
        missing = "Can't load setupapi.dll!\n";
    if (missing) {
        m_log.Write(missing);
        ShowError(missing);
        return kLibraryMissing;
    }
    m_log.Write("before FindExistingDevice\n");
    if (FindExistingDevice(hardwareId)) {
        m_log.Write("FindExistingDevice return TRUE\n");
        if (mode == Mode::k9x)
            return kPrepared;
        // INSTALLFLAG_FORCE puts this package's driver on the device even if the present one is a
        // better match.
        if (UpdateDriver(hardwareId, infPath, kInstallFlagForce, rebootNeeded))
            return kPrepared;
        m_log.Write("UpdateDriverForPlugAndPlayDevices failure\n");
        // kNoDevice therefore also stands for a device that exists but did not take the driver.
        return kNoDevice;
    }
    // Has to be read before the next log write, which could change the thread's last error.
    const DWORD error = GetLastError();
    m_log.Write("FindExistingDevice return FALSE\n");
    // Only a search that reached the end proves that the device is missing. After any other error,
    // creating one could add a second device for the same ID.
    if (error != ERROR_NO_MORE_ITEMS) {
        m_log.Write("An unknown failure from FindExistingDevice()\n");
        return kNoDevice;
    }
    m_log.Write("before InstallRootEnumeratedDriver\n");
    if (InstallRootEnumeratedDriver(hardwareId, infPath, rebootNeeded, mode))
        return kPrepared;
    m_log.Write("Install Failure\n");
    return kNoDevice;
}

bool DeviceInstaller::FindExistingDevice(const std::string& hardwareId)
{
    const Functions& f = *m_pFunctions;
    m_log.Write("FindExistingDevice start\n");
    // All setup classes are searched, but only devices present now; one that was installed once
    // and is unplugged is not found.
    DeviceInfoSet devices(f.getClassDevs(nullptr, nullptr, nullptr, DIGCF_ALLCLASSES | DIGCF_PRESENT),
                          f.destroyDeviceInfoList);
    if (!devices) {
        m_log.Write("GetClassDevs(All Present Devices) failure\n");
        return false;
    }
    m_log.Write("SetupDiGetClassDevs coplete\n");
    m_log.Write("Enumerate through all Devices start\n");
    bool found = false;
    DWORD error = 0;
    SP_DEVINFO_DATA device = {};
    // SetupAPI checks this size and rejects the structure if it is not set.
    device.cbSize = sizeof device;
    // There is no count to compare with: the enumeration ends by failing, normally with
    // ERROR_NO_MORE_ITEMS, and that error becomes this method's last error.
    for (DWORD i = 0;; ++i) {
        if (!f.enumDeviceInfo(devices.get(), i, &device)) {
            error = GetLastError();
            break;
        }
        m_log.Printf("Enumerate i = %d\n", static_cast<int>(i));
        std::vector<char> ids(kHardwareIdBufferSize, '\0');
        m_log.Printf("before SetupDiGetDeviceRegistryProperty, pSetupDiGetDeviceRegistryProperty = %08X\n",
                     AsHex(reinterpret_cast<const void*>(f.getDeviceRegistryProperty)));
        DWORD type = 0, size = 0;
        bool read = false, skip = false;
        while (!read && !skip) {
            if (f.getDeviceRegistryProperty(devices.get(), &device, SPDRP_HARDWAREID, &type,
                                            reinterpret_cast<BYTE*>(ids.data()), static_cast<DWORD>(ids.size()),
                                            &size)) {
                read = true;
                break;
            }
            const DWORD readError = GetLastError();
            // Retried only if the size asked for is larger than the buffer, so the loop can't
            // repeat without growing. A request for 1,200,000 bytes grows the first buffer of
            // 1,048,575; the same error with a size of 900,000 falls through to the unknown
            // failure.
            if (readError == ERROR_INSUFFICIENT_BUFFER && size > ids.size()) {
                ids.assign(size, '\0');
                m_log.Printf("SetupDiGetDeviceRegistryProperty::ERROR_INSUFFICIENT_BUFFER, buffersize = %d\n",
                             static_cast<int>(size));
            } else if (readError == ERROR_INVALID_DATA) {
                // Reported for a device that has no hardware ID. It can't be the one wanted, so
                // the search goes on with the next.
                m_log.Write("SetupDiGetDeviceRegistryProperty::ERROR_INVALID_DATA\n");
                skip = true;
            } else {
                m_log.Write("GetDeviceRegistryProperty unknown failure\n");
                // Any other error gives up the whole search, so that PrepareDevice doesn't take an
                // incomplete search for a missing device.
                devices.reset();
                m_log.Printf("FindExistingDevice::err = %d\n", static_cast<int>(readError));
                SetLastError(readError);
                return false;
            }
        }
        // Looks no further than the bytes the system reported, and never past the end of the
        // buffer.
        if (read && ListsHardwareId(ids.data(), size < ids.size() ? size : static_cast<DWORD>(ids.size()), hardwareId)) {
            found = true;
            break;
        }
    }
    if (!found)
        m_log.Write("EnumDeviceInfo failure\n");
    devices.reset();
    m_log.Printf("FindExistingDevice::err = %d\n", static_cast<int>(error));
    // Comes after the cleanup and the logging so that neither can replace it. It is 0 when the
    // device was found, else the error that ended the enumeration.
    SetLastError(error);
    return found;
}

// The order is fixed: create the device in a set, give it the hardware ID, register it, then
// install the driver. In 9x mode the work ends with the registration. A device whose driver could
// not be installed is removed again.
bool DeviceInstaller::InstallRootEnumeratedDriver(const std::string& hardwareId, const std::string& infPath,
                                                  bool& rebootNeeded, Mode mode)
{
    const Functions& f = *m_pFunctions;
    m_log.Write("InstallRootEnumeratedDriver begin\n");
    // The last call's outcome decides, as the system's last error would; Wine leaves stale errors
    // behind successful calls.
    DWORD error = 0;
    GUID classGuid = GUID();
    char className[kClassNameSize] = "";
    if (!f.getInfClass(infPath.c_str(), &classGuid, className, kClassNameSize, nullptr)) {
        error = GetLastError();
        m_log.Write("GetINFClass failure\n");
    }
    // The set is tied to the INF's class, and the device created in it must belong to that same
    // class.
    DeviceInfoSet devices(f.createDeviceInfoList(&classGuid, nullptr), f.destroyDeviceInfoList);
    if (!devices) {
        error = GetLastError();
        m_log.Write("CreateDeviceInfoList failure\n");
    } else {
        error = 0;
    }
    m_log.Printf("DeviceInfoSet = %08X\nClassName = %s\n", AsHex(devices.get()), className);
    SP_DEVINFO_DATA device = {};
    device.cbSize = sizeof device;
    // The class name is the device's id below ROOT; the system numbers the instances.
    if (!f.createDeviceInfo(devices.get(), className, &classGuid, nullptr, nullptr, DICD_GENERATE_ID, &device)) {
        error = GetLastError();
        LogError(error);
        m_log.Write("CreateDeviceInfo failure\n");
    } else {
        // Captures by reference, so each call prints the device instance as it stands at that
        // moment.
        auto logDevice = [&]() {
            m_log.Printf("DeviceInfoSet = %08X\nClassName = %s\nDeviceInfoData.DevInst = %08X\n", AsHex(devices.get()),
                         className, static_cast<unsigned>(device.DevInst));
        };
        logDevice();
        std::string ids = hardwareId;
        // The property is a list of strings closed by an empty one. For "root\abc", 8 characters,
        // two nulls are added and 10 bytes are written.
        ids.append(2, '\0');
        // Must come before the update, which finds its devices by this ID.
        if (!f.setDeviceRegistryProperty(devices.get(), &device, SPDRP_HARDWAREID,
                                         reinterpret_cast<const BYTE*>(ids.data()), static_cast<DWORD>(ids.size()))) {
            error = GetLastError();
            m_log.Write("SetDeviceRegistryProperty failure\n");
        } else {
            error = 0;
        }
        logDevice();
        // Until this call the device is only an entry in the set and would vanish with it;
        // registering makes it known to the system.
        if (!f.callClassInstaller(DIF_REGISTERDEVICE, devices.get(), &device)) {
            error = GetLastError();
            logDevice();
            LogError(error);
            m_log.Write("CallClassInstaller(DIF_REGISTERDEVICE) failure\n");
        } else {
            error = 0;
            // 9x mode counts as updated without a call, so neither the driver check nor the
            // removal below applies to it.
            bool updated = mode != Mode::kNT || UpdateDriver(hardwareId, infPath, kInstallFlagForce, rebootNeeded);
            if (!updated) {
                error = GetLastError();
                m_log.Write("UpdateDriverForPlugAndPlayDevices\n");
            } else if (mode == Mode::kNT && !HasDriver(devices.get(), device)) {
                // Some systems report success for a package without a driver for the ID (or no
                // package at all): a node without its driver is of no use to anyone.
                updated = false;
                error = kNoDriverSelected;
                m_log.Write("UpdateDriverForPlugAndPlayDevices left the device without a driver\n");
            }
            if (!updated) {
                // Left in place, the device would be found by the next search for this ID. A
                // failed removal is only logged, and the method still returns the error of the
                // installation.
                if (!f.callClassInstaller(DIF_REMOVE, devices.get(), &device))
                    m_log.Write("CallClassInstaller(REMOVE)\n");
            }
        }
    }
    // Frees the set alone; a device that was registered stays in the system.
    devices.reset();
    m_log.Write("InstallRootEnumeratedDriver end\n");
    SetLastError(error);
    return error == 0;
}

// A failed read counts as no driver, the same as an empty value.
bool DeviceInstaller::HasDriver(HDEVINFO devices, SP_DEVINFO_DATA& device)
{
    char driver[MAX_PATH] = "";
    DWORD type = 0, size = 0;
    return m_pFunctions->getDeviceRegistryProperty(devices, &device, SPDRP_DRIVER, &type,
                                                   reinterpret_cast<BYTE*>(driver), sizeof driver, &size) &&
           driver[0] != '\0';
}

// Binds the one function it needs by itself, so it can be called without BindRemovalFunctions.
bool DeviceInstaller::FindClassInfPath(const GUID& classGuid, std::string& name)
{
    if (!m_hSetupApi)
        m_hSetupApi = LoadSystemLibrary("setupapi.dll");
    if (!Bind(m_hSetupApi.get(), "SetupDiOpenClassRegKey", m_pFunctions->openClassRegKey))
        return false;
    // Failure is INVALID_HANDLE_VALUE and not null, so it is sorted out before the key gets an
    // owner that would close it.
    HKEY opened = m_pFunctions->openClassRegKey(&classGuid, KEY_ALL_ACCESS);
    if (opened == INVALID_HANDLE_VALUE)
        return false;
    UniqueRegKey classKey(opened);
    UniqueRegKey driverKey;
    // Drivers of a class are kept in numbered subkeys. Only "0000" is looked at; without it the
    // class counts as having no INF.
    if (RegOpenKeyExA(classKey.get(), "0000", 0, KEY_READ, driverKey.put()) != ERROR_SUCCESS)
        return false;
    char value[MAX_PATH] = "";
    // Keeps one byte back for a terminator, since the registry may hold a string without one. Of
    // 260 bytes at most 259 are filled, and a longer value makes the read fail.
    DWORD type = 0, size = sizeof value - 1;
    if (RegQueryValueExA(driverKey.get(), "InfPath", nullptr, &type, reinterpret_cast<BYTE*>(value), &size) !=
            ERROR_SUCCESS ||
        type != REG_SZ)
        return false;
    value[size < sizeof value ? size : sizeof value - 1] = '\0';
    name = value;
    return !name.empty();
}

void DeviceInstaller::DeleteClassInfs(const GUID& classGuid)
{
    std::string infPath;
    if (!FindClassInfPath(classGuid, infPath))
        return;
    const std::string name = InfFileNameOf(infPath);
    const std::string windows = WindowsFolder();
    // An empty name means that the value was no plain file name. Stopping here keeps both
    // deletions inside the INF folder.
    if (name.empty() || windows.empty()) {
        m_log.Printf("The class's INF \"%s\" is left in place: not a file of the INF folder\n", infPath.c_str());
        return;
    }
    // With the Windows folder "C:\Windows" and the name "oem5.inf", the files are
    // "C:\Windows\inf\oem5.inf" and "C:\Windows\inf\oem5.pnf".
    const std::string inf = windows + "\\inf\\" + name;
    const std::string pnf = windows + "\\inf\\" + PrecompiledInfName(name);
    m_log.Printf("Deleting device infs from windir\\inf :\n%s\n%s\n", inf.c_str(), pnf.c_str());
    // Neither result is looked at: a file that is already gone is no reason to stop the removal of
    // the device.
    DeleteFileA(inf.c_str());
    DeleteFileA(pnf.c_str());
}

void DeviceInstaller::RemoveClassDevice(const std::string& classText)
{
    GUID classGuid;
    if (!ParseClassGuid(classText, classGuid)) {
        // Any class at all would answer for a null one: nothing is touched.
        m_log.Printf("RemoveDevice: \"%s\" is not a device class GUID\n", classText.c_str());
        return;
    }
    if (!BindRemovalFunctions()) {
        m_log.Write("SetupDiXXXX functions for removing device not found in setupapi.dll!\n");
        return;
    }
    const Functions& f = *m_pFunctions;
    // Comes before the device is removed, because the INF's name is read from the class's driver
    // key, which may go with the device.
    DeleteClassInfs(classGuid);
    m_log.Write("Try to remove Device").Write(classText).EndLine();
    char description[kClassDescriptionSize] = "";
    // The description is only for the log; the removal goes on without it.
    if (f.getClassDescription(&classGuid, description, kClassDescriptionSize, nullptr))
        m_log.Printf("Device decription = %s\n", description);
    else
        m_log.Printf("GetClassDescription failed, GetLastError = 0x%X\n", static_cast<unsigned>(GetLastError()));
    DeviceInfoSet devices(f.getClassDevs(&classGuid, nullptr, nullptr, DIGCF_PRESENT), f.destroyDeviceInfoList);
    if (!devices) {
        m_log.Printf("Error in GetClassDevs(0x%X)\n", static_cast<unsigned>(GetLastError()));
        return;
    }
    SP_DEVINFO_DATA device = {};
    device.cbSize = sizeof device;
    // Index 0 alone: one call removes one device, even if more of the class are present. The set
    // is freed by its destructor on each way out.
    if (!f.enumDeviceInfo(devices.get(), 0, &device)) {
        m_log.Printf("Error in EnumDeviceInfo(0x%X)\n", static_cast<unsigned>(GetLastError()));
        return;
    }
    if (!f.removeDevice(devices.get(), &device))
        m_log.Printf("Error in RemoveDevice(0x%X)\n", static_cast<unsigned>(GetLastError()));
}
