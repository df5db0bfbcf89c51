// The tuning steps of a first installation on this prefix (NT): the reader's port, the IP
// forwarding and terminal-services flags, the load order of the network filter in PNP_TDI and
// the destination made readable by everyone.
#include "ProductFixture.h"
#include "SetupRun.h"

#include "base/Handles.h"
#include "e2esupport/Registry.h"
#include "e2esupport/TextFiles.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace e2e {
namespace {

const char kReaderKey[] = "SOFTWARE\\Morvalen\\External TM Reader";
const char kForwardingKey[] = "SOFTWARE\\Morvalen\\TuningTest\\Tcpip";
const char kTerminalKey[] = "SOFTWARE\\Morvalen\\TuningTest\\Terminal";
const char kGroupOrderKey[] = "System\\CurrentControlSet\\Control\\GroupOrderList";
const char kLoadOrderFailed[] = "Не удалось правильно настроить загрузку драйверов в реестре.";
const char kForwardingOn[] = "включена функция IP forwarding";

const std::string kTuningSettings = std::string("Tuning=1\r\nIPForwardingFlag=\"") + kForwardingKey +
                                    "\",IPEnableRouter\r\nTerminalServicesFlag=\"" + kTerminalKey + "\",TSEnabled\r\n";

size_t CountOf(const std::string& text, const std::string& what)
{
    size_t count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++count;
    return count;
}

std::vector<BYTE> ReadBinary(const char* key, const char* value, DWORD& type)
{
    UniqueRegKey handle;
    std::vector<BYTE> data;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key, 0, KEY_READ, handle.put()) != ERROR_SUCCESS)
        return data;
    DWORD size = 0;
    if (RegQueryValueExA(handle.get(), value, nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
        return data;
    data.resize(size);
    RegQueryValueExA(handle.get(), value, nullptr, &type, data.data(), &size);
    data.resize(size);
    return data;
}

void WriteValue(const char* key, const char* value, DWORD type, const std::vector<BYTE>& data)
{
    UniqueRegKey handle;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, handle.put(), nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExA(handle.get(), value, 0, type, data.data(), static_cast<DWORD>(data.size())),
              ERROR_SUCCESS);
}

std::vector<BYTE> Tags(const std::vector<DWORD>& tags)
{
    std::vector<BYTE> data((tags.size() + 1) * 4);
    const DWORD count = static_cast<DWORD>(tags.size());
    std::memcpy(data.data(), &count, 4);
    if (!tags.empty())
        std::memcpy(data.data() + 4, tags.data(), tags.size() * 4);
    return data;
}

// A service of the prefix's manager under `name`; the program is never started.
void CreateDriverService(const char* name, const char* dependencies)
{
    UniqueServiceHandle manager(OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS));
    ASSERT_TRUE(manager);
    UniqueServiceHandle service(CreateServiceA(manager.get(), name, name, SERVICE_ALL_ACCESS, SERVICE_KERNEL_DRIVER,
                                               SERVICE_DEMAND_START, SERVICE_ERROR_IGNORE,
                                               "C:\\windows\\system32\\drivers\\null.sys", "PNP_TDI", nullptr,
                                               dependencies, nullptr, nullptr));
    ASSERT_TRUE(service || GetLastError() == ERROR_SERVICE_EXISTS) << GetLastError();
}

void DeleteDriverService(const char* name)
{
    UniqueServiceHandle manager(OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS));
    UniqueServiceHandle service(OpenServiceA(manager.get(), name, DELETE));
    if (service)
        DeleteService(service.get());
}

class Tuning : public InstallBase {
protected:
    void SetUp() override
    {
        InstallBase::SetUp();
        DeleteRegistryTree(HKEY_LOCAL_MACHINE, kReaderKey);
        DeleteRegistryTree(HKEY_LOCAL_MACHINE, "SOFTWARE\\Morvalen\\TuningTest");
        DeleteDriverService("mrvlrf");
    }
    void TearDown() override
    {
        DeleteDriverService("mrvlrf");
        InstallBase::TearDown();
    }
    // Lines end in "\n" here, as the log's writer gives them.
    std::string Log() const
    {
        std::string text = ReadAnsiText(Product("Setup.log"));
        text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
        return text;
    }
};

TEST_F(Tuning, AFirstInstallationSetsTheReaderPortAndTurnsOnForwarding)
{
    WriteProduct(m_dist, "", kTuningSettings);
    // A switch of the wrong type is not one that is on.
    ASSERT_TRUE(WriteRegistryString(HKEY_LOCAL_MACHINE, kForwardingKey, "IPEnableRouter", "yes"));
    SetupResult r = InstallFirst(Instructions(1));
    ASSERT_EQ(r.exitCode, 0) << r.driver.transcriptText << FailedRunsLog();
    const std::string log = Log();

    // A silent run keeps the default port.
    EXPECT_EQ(ReadRegistryDword(HKEY_LOCAL_MACHINE, kReaderKey, "ComPort"), std::optional<DWORD>(1));
    EXPECT_EQ(ReadRegistryDword(HKEY_LOCAL_MACHINE, kForwardingKey, "IPEnableRouter"), std::optional<DWORD>(1));
    EXPECT_EQ(CountOf(log, "Turn on IP forwarding\n"), 1u) << log;
    // Not in a silent run.
    EXPECT_TRUE(r.Boxes(kForwardingOn).empty()) << r.driver.transcriptText;
    // The flag goes with the system's suite: the key is made exactly when it is set.
    EXPECT_EQ(RegistryKeyExists(HKEY_LOCAL_MACHINE, kTerminalKey),
              log.find("Set TerminalServicesFlag") != std::string::npos)
        << log;
    if (RegistryKeyExists(HKEY_LOCAL_MACHINE, kTerminalKey)) {
        EXPECT_EQ(ReadRegistryDword(HKEY_LOCAL_MACHINE, kTerminalKey, "TSEnabled"), std::optional<DWORD>(1));
    }
    // No filter driver installed: nothing to order, no message.
    EXPECT_NE(log.find("Updating Registry for NT5 - begin\nUpdating Registry for NT5 - end - Ok\n"), std::string::npos)
        << log;
    EXPECT_TRUE(r.Boxes(kLoadOrderFailed).empty()) << r.driver.transcriptText;
    // The steps come in the sequence's order.
    EXPECT_LT(log.find("Turn on IP forwarding"), log.find("InstallOCXs")) << log;
    EXPECT_GT(log.find("Updating Registry for NT5 - begin"), log.find("DoRegistryInstallation")) << log;
}

TEST_F(Tuning, ForwardingAlreadyOnAndNoTuningKeyAreLeftAlone)
{
    WriteProduct(m_dist, "", std::string("IPForwardingFlag=\"") + kForwardingKey + "\",IPEnableRouter\r\n");
    ASSERT_TRUE(WriteRegistryDword(HKEY_LOCAL_MACHINE, kForwardingKey, "IPEnableRouter", 2));
    SetupResult r = InstallFirst(Instructions(1));
    ASSERT_EQ(r.exitCode, 0) << r.driver.transcriptText << FailedRunsLog();
    const std::string log = Log();
    EXPECT_EQ(ReadRegistryDword(HKEY_LOCAL_MACHINE, kForwardingKey, "IPEnableRouter"), std::optional<DWORD>(2));
    EXPECT_EQ(log.find("IP forwarding"), std::string::npos) << log;
    EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, kReaderKey));
}

TEST_F(Tuning, AMissingForwardingKeyIsLoggedAndTheRunGoesOn)
{
    WriteProduct(m_dist, "", kTuningSettings);
    SetupResult r = InstallFirst(Instructions(1));
    ASSERT_EQ(r.exitCode, 0) << r.driver.transcriptText << FailedRunsLog();
    const std::string log = Log();
    EXPECT_NE(log.find(std::string("Can't open ") + kForwardingKey + "\n"), std::string::npos) << log;
    EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, kForwardingKey));
    EXPECT_EQ(ReadRegistryDword(HKEY_LOCAL_MACHINE, kReaderKey, "ComPort"), std::optional<DWORD>(1));
}

// The prefix's services get no load-order tags: the filter without one keeps the group's order,
// is logged and shown, in a silent run too.
TEST_F(Tuning, AFilterWithoutATagKeepsTheGroupAndShowsTheMessage)
{
    WriteProduct(m_dist);
    CreateDriverService("mrvlrf", nullptr);
    CreateDriverService("tcpip", nullptr);
    const std::vector<DWORD> before = {5, 2, 9};
    WriteValue(kGroupOrderKey, "PNP_TDI", REG_BINARY, Tags(before));
    SetupResult r = InstallFirst(Instructions(1));
    ASSERT_EQ(r.exitCode, 0) << r.driver.transcriptText << FailedRunsLog();
    const std::string log = Log();
    EXPECT_NE(log.find("Updating Registry for NT5 - Error tag for tcpip or mrvlrf not exist!\n"), std::string::npos)
        << log;
    EXPECT_NE(log.find("Updating Registry for NT5 - end - error!, err = FFFFFFFF\n"), std::string::npos) << log;
    EXPECT_EQ(r.Boxes(kLoadOrderFailed).size(), 1u) << r.driver.transcriptText;
    DWORD type = 0;
    EXPECT_EQ(ReadBinary(kGroupOrderKey, "PNP_TDI", type), Tags(before));
    EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY));
}

// A group value too short for its own count is not rewritten.
TEST_F(Tuning, AGroupValueOfTheWrongShapeIsLeftAsItWas)
{
    WriteProduct(m_dist);
    CreateDriverService("mrvlrf", nullptr);
    CreateDriverService("tcpip", nullptr);
    const std::vector<BYTE> broken = {3, 0};
    WriteValue(kGroupOrderKey, "PNP_TDI", REG_SZ, broken);
    SetupResult r = InstallFirst(Instructions(1));
    ASSERT_EQ(r.exitCode, 0) << r.driver.transcriptText << FailedRunsLog();
    const std::string log = Log();
    EXPECT_NE(log.find("Updating Registry for NT5 - Error geting geting value for PNP_TDI!, err = D\n"),
              std::string::npos)
        << log;
    EXPECT_EQ(r.Boxes(kLoadOrderFailed).size(), 1u) << r.driver.transcriptText;
    DWORD type = 0;
    EXPECT_EQ(ReadBinary(kGroupOrderKey, "PNP_TDI", type), broken);
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
}

// What lies between the file changes' label and their list: the grant for everyone or nothing.
std::string RightsLines(const std::string& log, size_t from = 0)
{
    const std::string label = "DoFilesInstallation\n";
    const size_t begin = log.find(label, from);
    const size_t end = log.find("Changes :\n", begin);
    if (begin == std::string::npos || end == std::string::npos)
        return "<no file changes>";
    return log.substr(begin + label.size(), end - begin - label.size());
}

// Wine keeps no access lists and makes one up for every folder: what the run sees there decides
// whether the grant is made, so either outcome is allowed here; the entry itself is tested apart.
TEST_F(Tuning, TheDestinationIsMadeReadableBeforeTheFileChangesOfAnInstallationOnly)
{
    WriteProduct(m_dist);
    SetupResult r = InstallFirst(Instructions(1));
    ASSERT_EQ(r.exitCode, 0) << r.driver.transcriptText << FailedRunsLog();
    std::string log = Log();
    const std::string granted = RightsLines(log);
    EXPECT_TRUE(granted.empty() || granted == "Everyone access for \"" + m_destination + "\"\n") << log;
    // Nothing asked and nothing shown: the volume of a local folder can be asked.
    EXPECT_TRUE(r.Boxes("Can't get volume information").empty()) << r.driver.transcriptText;

    // A reinstall asks again; the removal of everything does not.
    SetupResult again = Maintain(Instructions(32));
    ASSERT_EQ(again.exitCode, 0) << again.driver.transcriptText << FailedRunsLog();
    log = Log();
    const size_t reinstall = log.find("Beginning maintenance installation");
    ASSERT_NE(reinstall, std::string::npos) << log;
    EXPECT_EQ(RightsLines(log, reinstall), granted) << log;
    const std::string removalLog = m_target.PathOf("removal.log");
    SetupResult removed = Maintain(Instructions(64), kAnswerAll, " -l " + Quote(removalLog));
    ASSERT_EQ(removed.exitCode, 0) << removed.driver.transcriptText << FailedRunsLog();
    std::string removal = ReadAnsiText(removalLog);
    removal.erase(std::remove(removal.begin(), removal.end(), '\r'), removal.end());
    EXPECT_EQ(RightsLines(removal), "") << removal;
}

} // namespace
} // namespace e2e
