// Components that bring a driver for a root-enumerated software device: the device exists with
// the package's driver after the installation, and the removal takes it and the system's copy of
// the package's INF away. Run against the prefix's own device installer.
#include "ProductFixture.h"
#include "SetupRun.h"

#include "base/Handles.h"
#include "e2esupport/Registry.h"
#include "e2esupport/TextFiles.h"

#include <windows.h>
#include <setupapi.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace e2e {
namespace {

const char kHardwareId[] = "ROOT\\MRVLSTANDIN";
const char kClassGuid[] = "{8f0c5a3e-2b1d-4c6e-9a7f-3d5e1b2c4a60}";
const char kServiceName[] = "mrvlstandin";
const char kSysBytes[] = "stand-in driver\r\n";

// The driver package: a software device of a class of its own whose driver is a service with
// the stand-in .sys as its binary.
std::string DriverPackageInf(const std::string& hardwareId)
{
    return std::string("[Version]\r\nSignature=\"$Windows NT$\"\r\nClass=MorvalenStandIn\r\nClassGuid=") + kClassGuid +
           "\r\nProvider=Morvalen\r\nDriverVer=01/01/2024,1.0.0.0\r\n"
           "[Manufacturer]\r\nMorvalen=Models\r\n"
           "[Models]\r\n\"Stand-in device\"=StandIn.Install," +
           hardwareId +
           "\r\n"
           "[StandIn.Install]\r\nCopyFiles=StandIn.Files\r\n"
           "[StandIn.Install.Services]\r\nAddService=mrvlstandin,2,StandIn.Service\r\n"
           "[StandIn.Service]\r\nServiceType=1\r\nStartType=3\r\nErrorControl=1\r\nServiceBinary=%12%\\standin.sys\r\n"
           "[StandIn.Files]\r\nstandin.sys\r\n[DestinationDirs]\r\nDefaultDestDir=12\r\n"
           "[SourceDisksNames]\r\n1=\"Stand-in\",,,\r\n[SourceDisksFiles]\r\nstandin.sys=1\r\n";
}

// A product whose optional "driver.inf" component copies the package into its folder and names
// it in its platform sections.
void WriteDeviceProduct(const Distribution& d, const std::string& installLine, const std::string& removeLine,
                        const std::string& packageHardwareId = kHardwareId)
{
    const std::string disks = "[SourceDisksNames]\r\n1=\"Шлюз\",,,\r\n";
    d.Script("setup.inf", "[Settings]\r\nCompanyName=Morvalen\r\nInternalProductName=Gate\r\n"
                          "ProductName=\"Шлюз\"\r\nSubDirectory=Gate\r\n"
                          "[Components]\r\ndriver.inf=Driver,0\r\n"
                          "[DefaultInstall]\r\nCopyFiles=Root.Files\r\n[DefaultUninstall]\r\nDelFiles=Root.Files\r\n"
                          "[Root.Files]\r\nreadme.txt\r\n[DestinationDirs]\r\nDefaultDestDir=65600\r\n" +
                              disks + "[SourceDisksFiles]\r\nreadme.txt=1\r\n");
    d.Script("driver.inf", "[Settings]\r\nTitle=\"Драйвер\"\r\nInstallDefault=1,0,1\r\n"
                           "[DefaultInstall]\r\nCopyFiles=Driver.Files\r\n"
                           "[DefaultUninstall]\r\nDelFiles=Driver.Files\r\n"
                           "[DefaultInstall.nt]\r\n" + installLine + "[DefaultInstall.win]\r\n" + installLine +
                               "[DefaultUninstall.nt]\r\n" + removeLine + "[DefaultUninstall.win]\r\n" + removeLine +
                               "[Driver.Files]\r\nstandin.inf\r\nstandin.sys\r\n"
                               "[DestinationDirs]\r\nDefaultDestDir=65600\r\n" +
                               disks + "[SourceDisksFiles]\r\nstandin.inf=1,Driver\r\nstandin.sys=1,Driver\r\n");
    d.Bytes("readme.txt", "readme\r\n");
    d.Text("Driver\\standin.inf", DriverPackageInf(packageHardwareId));
    d.Bytes("Driver\\standin.sys", kSysBytes);
}

std::string InstallLine(const std::string& fields) { return "InstallDevice=" + fields + "\r\n"; }
std::string RemoveLine(const std::string& fields) { return "RemoveDevice=" + fields + "\r\n"; }

struct PresentDevice {
    std::string instanceId;
    std::string driver;  // the driver key: set once a driver is installed
    std::string service;
};

std::string Property(HDEVINFO set, SP_DEVINFO_DATA& device, DWORD property)
{
    char buffer[4096] = "";
    DWORD type = 0, size = 0;
    if (!SetupDiGetDeviceRegistryPropertyA(set, &device, property, &type, reinterpret_cast<BYTE*>(buffer),
                                           sizeof buffer - 2, &size))
        return std::string();
    return buffer;
}

// The present devices that list `hardwareId` among their hardware IDs.
std::vector<PresentDevice> DevicesWithId(const std::string& hardwareId)
{
    std::vector<PresentDevice> found;
    HDEVINFO set = SetupDiGetClassDevsA(nullptr, nullptr, nullptr, DIGCF_ALLCLASSES | DIGCF_PRESENT);
    if (set == INVALID_HANDLE_VALUE)
        return found;
    SP_DEVINFO_DATA device = {};
    device.cbSize = sizeof device;
    for (DWORD i = 0; SetupDiEnumDeviceInfo(set, i, &device); ++i) {
        char ids[4096] = "";
        DWORD type = 0, size = 0;
        if (!SetupDiGetDeviceRegistryPropertyA(set, &device, SPDRP_HARDWAREID, &type, reinterpret_cast<BYTE*>(ids),
                                               sizeof ids - 2, &size))
            continue;
        bool listed = false;
        for (const char* id = ids; *id && id < ids + size; id += strlen(id) + 1)
            listed = listed || hardwareId == id;
        if (!listed)
            continue;
        PresentDevice entry;
        char instance[512] = "";
        SetupDiGetDeviceInstanceIdA(set, &device, instance, sizeof instance, nullptr);
        entry.instanceId = instance;
        entry.driver = Property(set, device, SPDRP_DRIVER);
        entry.service = Property(set, device, SPDRP_SERVICE);
        found.push_back(entry);
    }
    SetupDiDestroyDeviceInfoList(set);
    return found;
}

// Every device of the stand-in's class, so that each test starts on a machine without one.
void RemoveStandInDevices()
{
    GUID guid = {0x8f0c5a3e, 0x2b1d, 0x4c6e, {0x9a, 0x7f, 0x3d, 0x5e, 0x1b, 0x2c, 0x4a, 0x60}};
    HDEVINFO set = SetupDiGetClassDevsA(&guid, nullptr, nullptr, 0);
    if (set == INVALID_HANDLE_VALUE)
        return;
    SP_DEVINFO_DATA device = {};
    device.cbSize = sizeof device;
    while (SetupDiEnumDeviceInfo(set, 0, &device) && SetupDiRemoveDevice(set, &device)) {
    }
    SetupDiDestroyDeviceInfoList(set);
}

// A device of the stand-in's class with `hardwareId`, registered without a driver.
bool CreateStandInDevice(const std::string& hardwareId)
{
    GUID guid = {0x8f0c5a3e, 0x2b1d, 0x4c6e, {0x9a, 0x7f, 0x3d, 0x5e, 0x1b, 0x2c, 0x4a, 0x60}};
    HDEVINFO set = SetupDiCreateDeviceInfoList(&guid, nullptr);
    if (set == INVALID_HANDLE_VALUE)
        return false;
    SP_DEVINFO_DATA device = {};
    device.cbSize = sizeof device;
    std::string ids = hardwareId;
    ids.append(2, '\0');
    const bool made =
        SetupDiCreateDeviceInfoA(set, "MorvalenStandIn", &guid, nullptr, nullptr, DICD_GENERATE_ID, &device) &&
        SetupDiSetDeviceRegistryPropertyA(set, &device, SPDRP_HARDWAREID, reinterpret_cast<const BYTE*>(ids.data()),
                                          static_cast<DWORD>(ids.size())) &&
        SetupDiCallClassInstaller(DIF_REGISTERDEVICE, set, &device);
    SetupDiDestroyDeviceInfoList(set);
    return made;
}

size_t AllPresentDevices()
{
    HDEVINFO set = SetupDiGetClassDevsA(nullptr, nullptr, nullptr, DIGCF_ALLCLASSES | DIGCF_PRESENT);
    if (set == INVALID_HANDLE_VALUE)
        return 0;
    SP_DEVINFO_DATA device = {};
    device.cbSize = sizeof device;
    size_t count = 0;
    while (SetupDiEnumDeviceInfo(set, static_cast<DWORD>(count), &device))
        ++count;
    SetupDiDestroyDeviceInfoList(set);
    return count;
}

std::string WindowsInf(const std::string& name)
{
    char folder[MAX_PATH] = "";
    GetWindowsDirectoryA(folder, MAX_PATH);
    return std::string(folder) + "\\inf\\" + name;
}

bool ServiceExists(const char* name)
{
    UniqueServiceHandle manager(OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT));
    UniqueServiceHandle service(OpenServiceA(manager.get(), name, SERVICE_QUERY_CONFIG));
    return static_cast<bool>(service);
}

std::string Describe(const std::vector<PresentDevice>& devices)
{
    std::string text;
    for (const PresentDevice& device : devices)
        text += device.instanceId + " driver=" + device.driver + " service=" + device.service + "\n";
    return text.empty() ? "(no device)\n" : text;
}

class DeviceTest : public InstallBase {
protected:
    void SetUp() override
    {
        InstallBase::SetUp();
        RemoveStandInDevices();
        DeleteFileA(WindowsInf("standin.inf").c_str());
        DeleteFileA(WindowsInf("standin.pnf").c_str());
    }
    void TearDown() override
    {
        RemoveStandInDevices();
        InstallBase::TearDown();
    }

    std::string Log() { return ReadAnsiText(Product("Setup.log")); }

    // A removal's log, kept outside the product folder that goes with it.
    ScratchFolder m_logs{"logs"};
    std::string m_logFile = m_logs.PathOf("removal.log");
};

class DeviceDriver : public DeviceTest {};

TEST_F(DeviceDriver, InstalledOnANewDeviceThenRemovedWithItsInf)
{
    WriteDeviceProduct(m_dist, InstallLine(std::string("standin.inf,") + kHardwareId), RemoveLine(kClassGuid));
    SetupResult r = InstallFirst(Instructions(1));
    ASSERT_EQ(r.exitCode, 0) << r.driver.transcriptText << FailedRunsLog();
    EXPECT_TRUE(r.driver.transcript.boxes.empty()) << r.driver.transcriptText;

    // One new root-enumerated device, with the package's driver and its service.
    std::vector<PresentDevice> devices = DevicesWithId(kHardwareId);
    ASSERT_EQ(devices.size(), 1u) << Describe(devices);
    EXPECT_EQ(devices[0].instanceId.compare(0, 5, "ROOT\\"), 0) << Describe(devices);
    EXPECT_NE(devices[0].driver, "") << Describe(devices);
    EXPECT_EQ(devices[0].service, kServiceName) << Describe(devices);
    EXPECT_TRUE(ServiceExists(kServiceName));
    EXPECT_TRUE(FileExists(WindowsInf("standin.inf")));
    char system[MAX_PATH] = "";
    GetSystemDirectoryA(system, MAX_PATH);
    EXPECT_EQ(FileOrMissing(std::string(system) + "\\drivers\\standin.sys"), kSysBytes);

    std::string log = Log();
    for (const char* line : {"Installing devices\r\n", "Enumerate components\r\n", "Component Драйвер selected\r\n",
                             "FindExistingDevice return FALSE\r\n", "before InstallRootEnumeratedDriver\r\n",
                             "InstallRootEnumeratedDriver end\r\n",
                             "DEVICE updating : succesed, \"driver.inf\"::InstallDevice(Inf=\"standin.inf\","
                             "HardwareId=\"ROOT\\MRVLSTANDIN\")\r\n",
                             "Reboot is not required\r\n", "Installing devices end\r\n"})
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
    EXPECT_EQ(log.find("Install Failure"), std::string::npos) << log;
    // The steps come where the sequence has them: after the commit, before the registry.
    EXPECT_LT(log.find("Commiting all operations"), log.find("Installing devices\r\n")) << log;
    EXPECT_LT(log.find("Installing devices end"), log.find("DoRegistryInstallation")) << log;

    // A second run finds the device and updates it: still one.
    SetupResult again = Maintain(Instructions(32));
    ASSERT_EQ(again.exitCode, 0) << again.driver.transcriptText << FailedRunsLog();
    devices = DevicesWithId(kHardwareId);
    EXPECT_EQ(devices.size(), 1u) << Describe(devices);
    log = Log();
    EXPECT_NE(log.find("FindExistingDevice return TRUE\r\n"), std::string::npos) << log;

    // Removal: the device and the system's copy of the INF go.
    SetupResult removed = Maintain(Instructions(64), kAnswerAll, " -l " + Quote(m_logFile));
    ASSERT_EQ(removed.exitCode, 0) << removed.driver.transcriptText << FailedRunsLog();
    devices = DevicesWithId(kHardwareId);
    EXPECT_TRUE(devices.empty()) << Describe(devices);
    EXPECT_FALSE(FileExists(WindowsInf("standin.inf")));
    EXPECT_FALSE(FileExists(WindowsInf("standin.pnf")));
    log = ReadAnsiText(m_logFile);
    for (const char* line : {"Removing devices\r\n", "Deleting device infs from windir\\inf :\r\n",
                             "\\inf\\standin.inf\r\n", "\\inf\\standin.pnf\r\n",
                             "Try to remove Device{8f0c5a3e-2b1d-4c6e-9a7f-3d5e1b2c4a60}\r\n",
                             "Removing devices end\r\n"})
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
    EXPECT_EQ(log.find("Error in "), std::string::npos) << log;
}

// Only the first device of the class goes, whichever component named it.
TEST_F(DeviceDriver, RemovalTakesTheFirstDeviceOfTheClassOnly)
{
    WriteDeviceProduct(m_dist, InstallLine(std::string("standin.inf,") + kHardwareId), RemoveLine(kClassGuid));
    SetupResult r = InstallFirst(Instructions(1));
    ASSERT_EQ(r.exitCode, 0) << r.driver.transcriptText << FailedRunsLog();
    // A second device of the class, of another's making.
    ASSERT_TRUE(CreateStandInDevice("ROOT\\MRVLOTHER"));
    ASSERT_EQ(DevicesWithId("ROOT\\MRVLOTHER").size(), 1u);

    SetupResult removed = Maintain(Instructions(64), kAnswerAll, " -l " + Quote(m_logFile));
    ASSERT_EQ(removed.exitCode, 0) << removed.driver.transcriptText << FailedRunsLog();
    const size_t left = DevicesWithId(kHardwareId).size() + DevicesWithId("ROOT\\MRVLOTHER").size();
    EXPECT_EQ(left, 1u) << Describe(DevicesWithId(kHardwareId)) << Describe(DevicesWithId("ROOT\\MRVLOTHER"));
}

class DeviceFaults : public DeviceTest {};

struct FaultCase {
    const char* szName;
    std::string strInstallLine;
    std::string strRemoveLine;
    std::vector<std::string> logged;
    bool bDeviceLeft; // a device with the hardware ID after the installation
};

// None of them fails the run, and none leaves a box in a silent run: each is logged.
TEST_F(DeviceFaults, EachIsLoggedAndTheRunGoesOn)
{
    const FaultCase cases[] = {
        {"missing INF", InstallLine(std::string("absent.inf,") + kHardwareId), "",
         {"FindExistingDevice return FALSE\r\n", "GetINFClass failure\r\n", "Install Failure\r\n"}, false},
        {"no hardware ID", InstallLine("standin.inf"), "",
         {"ERROR : ignoring \"InstallDevice\" key in file \"driver.inf\", because missed HardwareId\r\n"}, false},
        {"no InstallDevice line", "", "", {"InstallDevice not found\r\n"}, false},
        {"a hardware ID the package has no driver for", InstallLine("standin.inf,ROOT\\MRVLNOTHING"), "",
         {"FindExistingDevice return FALSE\r\n", "before InstallRootEnumeratedDriver\r\n", "Install Failure\r\n",
          "::InstallDevice(Inf=\"standin.inf\",HardwareId=\"ROOT\\MRVLNOTHING\")\r\n"},
         false},
    };
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.szName);
        RemoveStandInDevices();
        DeleteRegistryTree(HKEY_LOCAL_MACHINE, kProductKey);
        Distribution dist;
        WriteDeviceProduct(dist, c.strInstallLine, c.strRemoveLine);
        dist.Text("silent.ini", Instructions(1));
        const std::string destination = m_target.PathOf(std::string("Fault") + std::to_string(&c - cases));
        SetupResult r = RunSetup(dist.SetupExe(), "-w -d " + Quote(destination) + " -a silent.ini", kAnswerAll);
        ASSERT_EQ(r.exitCode, 0) << r.driver.transcriptText << FailedRunsLog();
        EXPECT_EQ(FileOrMissing(destination + "\\Driver\\standin.sys"), kSysBytes);
        const std::string log = ReadAnsiText(destination + "\\Setup.log");
        for (const std::string& line : c.logged)
            EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
        EXPECT_NE(log.find("Installing devices end\r\n"), std::string::npos) << log;
        EXPECT_EQ(DevicesWithId(kHardwareId).empty(), !c.bDeviceLeft) << Describe(DevicesWithId(kHardwareId));
        EXPECT_TRUE(DevicesWithId("ROOT\\MRVLNOTHING").empty()) << Describe(DevicesWithId("ROOT\\MRVLNOTHING"));
    }
}

// A class that is no GUID touches no device: every present device stays.
TEST_F(DeviceFaults, AnUnreadableClassRemovesNothing)
{
    WriteDeviceProduct(m_dist, InstallLine(std::string("standin.inf,") + kHardwareId), RemoveLine("{not-a-guid}"));
    SetupResult r = InstallFirst(Instructions(1));
    ASSERT_EQ(r.exitCode, 0) << r.driver.transcriptText << FailedRunsLog();
    ASSERT_EQ(DevicesWithId(kHardwareId).size(), 1u);
    const size_t before = AllPresentDevices();

    SetupResult removed = Maintain(Instructions(64), kAnswerAll, " -l " + Quote(m_logFile));
    ASSERT_EQ(removed.exitCode, 0) << removed.driver.transcriptText << FailedRunsLog();
    EXPECT_EQ(AllPresentDevices(), before);
    EXPECT_EQ(DevicesWithId(kHardwareId).size(), 1u);
    const std::string log = ReadAnsiText(m_logFile);
    EXPECT_NE(log.find("RemoveDevice: \"{not-a-guid}\" is not a device class GUID\r\n"), std::string::npos) << log;
}

// Windows 98: a missing device is created and registered, but no driver is installed on it;
// no device is removed.
class DeviceOn98 : public DeviceTest {
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        ASSERT_TRUE(WriteRegistryString(HKEY_CURRENT_USER, "Software\\Wine", "Version", "win98"));
    }
    void TearDown() override
    {
        WriteRegistryString(HKEY_CURRENT_USER, "Software\\Wine", "Version", "win7");
        DeviceTest::TearDown();
    }
};

TEST_F(DeviceOn98, TheDeviceIsRegisteredWithoutADriverAndStaysAtRemoval)
{
    WriteDeviceProduct(m_dist, InstallLine(std::string("standin.inf,") + kHardwareId), RemoveLine(kClassGuid));
    SetupResult r = InstallFirst(Instructions(1));
    ASSERT_EQ(r.exitCode, 0) << r.driver.transcriptText << FailedRunsLog();
    std::vector<PresentDevice> devices = DevicesWithId(kHardwareId);
    ASSERT_EQ(devices.size(), 1u) << Describe(devices);
    EXPECT_EQ(devices[0].driver, "") << Describe(devices);
    std::string log = Log();
    EXPECT_NE(log.find("InstallDevice9x complete\r\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("DEVICE updating"), std::string::npos) << log;

    SetupResult removed = Maintain(Instructions(64), kAnswerAll, " -l " + Quote(m_logFile));
    ASSERT_EQ(removed.exitCode, 0) << removed.driver.transcriptText << FailedRunsLog();
    EXPECT_EQ(DevicesWithId(kHardwareId).size(), 1u);
    log = ReadAnsiText(m_logFile);
    EXPECT_NE(log.find("This key suported only for win2k or later\r\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("Try to remove Device"), std::string::npos) << log;
}

} // namespace
} // namespace e2e
