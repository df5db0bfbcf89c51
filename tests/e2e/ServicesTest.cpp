// The components' services: added and removed from their service sections by the real setup.exe
// against the prefix's service manager, the probe that refuses a service marked for deletion
// before anything is touched, and what a failed run takes back.
#include "ProductFixture.h"
#include "SetupRun.h"

#include "base/Handles.h"
#include "e2esupport/Registry.h"
#include "e2esupport/TestArguments.h"
#include "e2esupport/TextFiles.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace e2e {
namespace {

// Exit code of a run that succeeded but added or removed a service. Such a run never ends with 0
// here, so success with services is compared with this value, and success without them with 0.
const int kRestartNeeded = -16;
// Exit code after a service step failed and the run was rolled back.
const int kUnknownFailure = 13;
// Exit code when the probe refuses a service before the run has begun.
const int kRefused = -1;
// Answers for runs meant to fail: the box reporting the installation error gets OK, and any other
// box gets No.
const char kFailedAnswers[] = "match \"В ходе инсталляции возникла ошибка.\" press OK\ndefault press No";

// The deprecation warning for GetVersionExA is silenced around that one call, so the rest of the
// file still gets it.
unsigned OsMajor()
{
    OSVERSIONINFOA version = {};
    // GetVersionExA rejects a structure whose size is not filled in; the zeroed version would then
    // give major version 0 and a section name that matches nothing.
    version.dwOSVersionInfoSize = sizeof version;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    GetVersionExA(&version);
#pragma GCC diagnostic pop
    // On a prefix set to Windows 7 this is 6, and PlatformSection("DefaultInstall") becomes
    // "DefaultInstall.NT6.Services".
    return version.dwMajorVersion;
}

// The platform's own service section, as the run on this prefix looks for it.
std::string PlatformSection(const std::string& base) { return base + ".NT" + std::to_string(OsMajor()) + ".Services"; }

// A service's configuration as the service manager keeps it.
struct Config {
    // Stays false unless the whole query succeeds, so a service that could not be opened or read
    // looks the same as one that is absent.
    bool bExists = false;
    // The command line exactly as registered; the tests compare it with a full path, so added
    // quotes or an unresolved directory id would show.
    std::string strBinary;
    DWORD dwStart = 0;
    DWORD dwType = 0;
};

// Opens the manager and the service afresh on each call and holds neither handle afterwards. That
// matters because a deleted service stays registered until the last handle to it is closed.
Config QueryConfig(const std::string& name)
{
    Config config;
    UniqueServiceHandle manager(OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT));
    if (!manager)
        return config;
    UniqueServiceHandle service(OpenServiceA(manager.get(), name.c_str(), SERVICE_QUERY_CONFIG));
    if (!service)
        return config;
    DWORD needed = 0;
    // Called without a buffer, this is expected to fail; it is made for the size it writes to
    // `needed`.
    QueryServiceConfigA(service.get(), nullptr, 0, &needed);
    // The division rounds down and the extra element covers the remainder: 301 bytes give 75 + 1 =
    // 76 DWORDs, or 304 bytes. The strings lie in this buffer behind the structure, so it has to
    // be larger than the structure alone.
    std::vector<DWORD> buffer(needed / sizeof(DWORD) + 1);
    auto* query = reinterpret_cast<QUERY_SERVICE_CONFIGA*>(buffer.data());
    if (!QueryServiceConfigA(service.get(), query, static_cast<DWORD>(buffer.size() * sizeof(DWORD)), &needed))
        return config;
    config.bExists = true;
    // The pointer leads into `buffer`, which dies on return, so the text is copied. The null check
    // is needed because a std::string cannot be built from a null pointer.
    config.strBinary = query->lpBinaryPathName ? query->lpBinaryPathName : "";
    config.dwStart = query->dwStartType;
    config.dwType = query->dwServiceType;
    return config;
}

// Polls until the service reaches `state`, for 100 rounds of 100 ms, about ten seconds. Returns
// the last state seen, which after a timeout is not the one asked for, so callers that care must
// compare it. A failed query returns 0, which is no valid service state.
DWORD WaitForState(SC_HANDLE service, DWORD state)
{
    SERVICE_STATUS status = {};
    for (int i = 0; i < 100; ++i) {
        if (!QueryServiceStatus(service, &status))
            return 0;
        if (status.dwCurrentState == state)
            break;
        Sleep(100);
    }
    return status.dwCurrentState;
}

// Starts the service and stops it again: the service manager and the program answer each other.
void ExpectStartsAndStops(const std::string& name)
{
    UniqueServiceHandle manager(OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT));
    ASSERT_TRUE(manager);
    // Asks for the rights used below and no more: start, stop, and the status query that
    // WaitForState makes.
    UniqueServiceHandle service(
        OpenServiceA(manager.get(), name.c_str(), SERVICE_START | SERVICE_STOP | SERVICE_QUERY_STATUS));
    ASSERT_TRUE(service) << name << " " << GetLastError();
    ASSERT_TRUE(StartServiceA(service.get(), 0, nullptr)) << name << " " << GetLastError();
    // StartServiceA returns while the service may still be starting, and a service in that state
    // may refuse the stop control, so the running state has to be reached first.
    EXPECT_EQ(WaitForState(service.get(), SERVICE_RUNNING), static_cast<DWORD>(SERVICE_RUNNING)) << name;
    SERVICE_STATUS status = {};
    EXPECT_TRUE(ControlService(service.get(), SERVICE_CONTROL_STOP, &status)) << name << " " << GetLastError();
    // Waiting for the stop also lets go of the program file: the installation test removes that
    // file in its next run, and a running process would keep it in use.
    EXPECT_EQ(WaitForState(service.get(), SERVICE_STOPPED), static_cast<DWORD>(SERVICE_STOPPED)) << name;
}

// Cleans up a service whatever state a test left it in. An absent service is no error, so the
// caller may name services that were never made.
void DeleteServiceIfThere(const std::string& name)
{
    UniqueServiceHandle manager(OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT));
    UniqueServiceHandle service(
        OpenServiceA(manager.get(), name.c_str(), SERVICE_STOP | SERVICE_QUERY_STATUS | DELETE));
    if (!service)
        return;
    SERVICE_STATUS status = {};
    // The result is ignored on purpose: a service that is not running refuses the control, and the
    // wait below then returns at once.
    ControlService(service.get(), SERVICE_CONTROL_STOP, &status);
    // Deleting a service that still runs would merely mark it, and the next test using the name
    // could not create it.
    WaitForState(service.get(), SERVICE_STOPPED);
    DeleteService(service.get());
}

// An AddService line, and the install section it names for the stand-in under `program`.
std::string AddService(const std::string& name) { return "AddService=" + name + ",," + name + ".Install\r\n"; }

// Writes the section that AddService's line refers to, so both must build the name the same way:
// "GatePlain" gives [GatePlain.Install]. Type 16 is SERVICE_WIN32_OWN_PROCESS and error control 1
// is SERVICE_ERROR_NORMAL. The %65600% in the path is the id WriteServiceProduct uses as
// DefaultDestDir, so the service points into the folder the files are copied to.
std::string InstallSection(const std::string& name, const std::string& program, int startType = SERVICE_DEMAND_START)
{
    return "[" + name + ".Install]\r\nDisplayName=\"" + name +
           "\"\r\nServiceType=16\r\nStartType=" + std::to_string(startType) +
           "\r\nErrorControl=1\r\nServiceBinary=%65600%\\" + program + "\r\n";
}

class ServiceProduct : public InstallBase {
protected:
    void SetUp() override
    {
        InstallBase::SetUp();
        m_strStandIn = BinaryPath("servicestandin");
        // A fatal failure in SetUp skips the test body, but TearDown still runs, with no names to
        // delete yet.
        ASSERT_FALSE(m_strStandIn.empty()) << "pass --servicestandin=<path of servicestandin.exe>";
    }
    void TearDown() override
    {
        // Runs after failed tests as well, so a service left by one does not meet the
        // CreateServiceA call or the probe of another.
        for (const std::string& name : m_names)
            DeleteServiceIfThere(name);
        InstallBase::TearDown();
    }

    // The product with `component`'s script carrying the stand-in service program "gatesvc.exe"
    // and the given service sections.
    void WriteServiceProduct(const std::string& component, const std::string& folder, const std::string& sections,
                             const std::vector<std::string>& names)
    {
        // Recorded before anything below can fail. Tests also pass the names of services that must
        // not appear, so one made by mistake is cleaned up too.
        m_names.insert(m_names.end(), names.begin(), names.end());
        // The common product comes first, so that the component's script written below is the one
        // that stands.
        WriteProduct(m_dist);
        // Installation and removal share this one file list, so removal deletes exactly what was
        // copied.
        const std::string list = folder + ".Files";
        // With folder "Client" the script copies and deletes the list [Client.Files], whose one
        // file gatesvc.exe comes from the distribution's Client folder. `sections` goes last
        // because it brings its own section headers; keys placed after it would fall into the
        // wrong section.
        m_dist.Script(component, "[Settings]\r\nTitle=" + folder +
                                     "\r\nInstallDefault=1,0,1\r\n"
                                     "[DefaultInstall]\r\nCopyFiles=" +
                                     list + "\r\n[DefaultUninstall]\r\nDelFiles=" + list + "\r\n[" + list +
                                     "]\r\ngatesvc.exe\r\n[DestinationDirs]\r\nDefaultDestDir=65600\r\n"
                                     "[SourceDisksNames]\r\n1=\"Шлюз\",,,\r\n[SourceDisksFiles]\r\ngatesvc.exe=1," +
                                     folder + "\r\n" + sections);
        ASSERT_TRUE(CopyFileA(m_strStandIn.c_str(), m_dist.PathOf(folder + "\\gatesvc.exe").c_str(), FALSE))
            << m_strStandIn;
    }

    std::string m_strStandIn;
    // Services that TearDown stops and deletes, whether or not the test made them.
    std::vector<std::string> m_names;
};

// Adds nothing to the fixture; googletest takes the suite name from the class.
class Services : public ServiceProduct {};

// Installs one service from the plain section and one from the platform section, then removes both
// in a second run, checking the service manager, the files and the log.
TEST_F(Services, InstallAddsThemAndRemovalDeletesThem)
{
    const std::string sections = "[DefaultInstall.Services]\r\n" + AddService("GatePlain") + "[" +
                                 PlatformSection("DefaultInstall") + "]\r\n" + AddService("GatePlatform") +
                                 // Never used: only the platform section with its version number is carried out.
                                 "[DefaultInstall.NT.Services]\r\n" + AddService("GateNever") +
                                 InstallSection("GatePlain", "gatesvc.exe") +
                                 InstallSection("GatePlatform", "gatesvc.exe", SERVICE_AUTO_START) +
                                 InstallSection("GateNever", "gatesvc.exe") +
                                 "[DefaultUninstall.Services]\r\nDelService=GatePlain\r\n[" +
                                 PlatformSection("DefaultUninstall") + "]\r\nDelService=GatePlatform\r\n";
    WriteServiceProduct("client.inf", "Client", sections, {"GatePlain", "GatePlatform", "GateNever"});

    // The -r option keeps setup from restarting the machine, so the need for a restart shows in
    // the exit code alone.
    SetupResult r = InstallFirst(Instructions(1), kAnswerAll, " -r");
    // A service asks for a restart.
    ASSERT_EQ(r.exitCode, kRestartNeeded) << r.driver.transcriptText << FailedRunsLog();
    EXPECT_TRUE(r.driver.transcript.boxes.empty()) << r.driver.transcriptText;
    const std::string program = Product("Client\\gatesvc.exe");
    // An absent file reads as "<missing>", nine characters long, so comparing sizes also proves
    // that the file is there.
    ASSERT_EQ(FileOrMissing(program).size(), FileOrMissing(m_strStandIn).size());
    const Config plain = QueryConfig("GatePlain");
    ASSERT_TRUE(plain.bExists);
    // Equality with the full path shows that %65600% was resolved to the component's folder.
    EXPECT_EQ(plain.strBinary, program);
    EXPECT_EQ(plain.dwStart, static_cast<DWORD>(SERVICE_DEMAND_START));
    EXPECT_EQ(plain.dwType, static_cast<DWORD>(SERVICE_WIN32_OWN_PROCESS));
    const Config platform = QueryConfig("GatePlatform");
    ASSERT_TRUE(platform.bExists);
    EXPECT_EQ(platform.strBinary, program);
    EXPECT_EQ(platform.dwStart, static_cast<DWORD>(SERVICE_AUTO_START));
    EXPECT_FALSE(QueryConfig("GateNever").bExists);
    ExpectStartsAndStops("GatePlain");

    std::string log = ReadAnsiText(Product("Setup.log"));
    // The positions are kept because the order counts: the step's label, then the plain section,
    // then the platform section.
    const size_t label = log.find("InstallingServices(NT)\r\n");
    const size_t first = log.find("client.inf :Adding service from [DefaultInstall.Services]\r\n");
    const size_t second = log.find("client.inf :Adding service from [" + PlatformSection("DefaultInstall") + "]\r\n");
    ASSERT_NE(label, std::string::npos) << log;
    ASSERT_NE(first, std::string::npos) << log;
    ASSERT_NE(second, std::string::npos) << log;
    EXPECT_LT(label, first);
    EXPECT_LT(first, second);
    EXPECT_NE(log.find("Service operation successed.\r\n", first), std::string::npos) << log;
    // Searching from the platform section's line keeps the first service's success from passing
    // for the second's. The wording is the program's own and must be matched as it is.
    EXPECT_NE(log.find("Service operation successed.\r\n", second), std::string::npos) << log;
    // The probe ran before the run's header: nothing of the product was there to refuse it.
    const size_t probe = log.find(
        "client.inf :Checking permission Adding service GatePlain\r\nfrom[DefaultInstall.Services]\r\n");
    ASSERT_NE(probe, std::string::npos) << log;
    EXPECT_LT(probe, log.find("Beginning installation at "));
    EXPECT_EQ(log.find("WARNING: service"), std::string::npos) << log;

    // The second run works on the installed product and carries out both DelService lines; a
    // removed service asks for a restart just as an added one does.
    r = Maintain(Instructions(64), "default press No", " -r");
    ASSERT_EQ(r.exitCode, kRestartNeeded) << r.driver.transcriptText << FailedRunsLog();
    EXPECT_FALSE(QueryConfig("GatePlain").bExists);
    EXPECT_FALSE(QueryConfig("GatePlatform").bExists);
    EXPECT_EQ(FileOrMissing(program), "<missing>");
}

TEST_F(Services, AComponentWithoutServiceSectionsLeavesTheRestartAlone)
{
    WriteProduct(m_dist);
    SetupResult r = InstallFirst(Instructions(1), kAnswerAll, " -r");
    ASSERT_EQ(r.exitCode, 0) << r.driver.transcriptText << FailedRunsLog();
    const std::string log = ReadAnsiText(Product("Setup.log"));
    EXPECT_NE(log.find("InstallingServices(NT)"), std::string::npos) << log;
    // The search is case-sensitive: "InstallingServices(NT)" has a capital S and does not match,
    // so the label may stand while any message about a single service fails the test.
    EXPECT_EQ(log.find("service"), std::string::npos) << log;
    EXPECT_NE(log.find("Reboot needed = 0"), std::string::npos) << log;
}

TEST_F(Services, AMissingProgramIsInstalledAndLogged)
{
    // The install section names nothere.exe, which the product does not copy; gatesvc.exe is
    // installed but no service uses it.
    const std::string sections = "[DefaultInstall.Services]\r\n" + AddService("GateNoProgram") +
                                 InstallSection("GateNoProgram", "nothere.exe");
    WriteServiceProduct("client.inf", "Client", sections, {"GateNoProgram"});
    SetupResult r = InstallFirst(Instructions(1), kAnswerAll, " -r");
    // A missing program is no failure: the service is registered with the path as written, and the
    // log carries a warning.
    ASSERT_EQ(r.exitCode, kRestartNeeded) << r.driver.transcriptText << FailedRunsLog();
    const Config config = QueryConfig("GateNoProgram");
    ASSERT_TRUE(config.bExists);
    EXPECT_EQ(config.strBinary, Product("Client\\nothere.exe"));
    const std::string log = ReadAnsiText(Product("Setup.log"));
    EXPECT_NE(log.find("WARNING: service GateNoProgram: its program \"" + Product("Client\\nothere.exe") +
                       "\" does not exist\r\n"),
              std::string::npos)
        << log;
}

// A section that names an install section the script lacks fails the run; the service an
// earlier section made goes with the rolled-back files.
TEST_F(Services, AMissingInstallSectionFailsTheRunAndTheRollbackTakesTheServicesBack)
{
    // The plain section is carried out before the platform one, so GateMade already exists when
    // GateBroken fails. In the opposite order there would be no service to roll back.
    const std::string sections = "[DefaultInstall.Services]\r\n" + AddService("GateMade") +
                                 InstallSection("GateMade", "gatesvc.exe") + "[" + PlatformSection("DefaultInstall") +
                                 "]\r\nAddService=GateBroken,,GateBroken.Missing\r\n";
    WriteServiceProduct("client.inf", "Client", sections, {"GateMade", "GateBroken"});
    SetupResult r = InstallFirst(Instructions(1), kFailedAnswers, " -r");
    EXPECT_EQ(r.exitCode, kUnknownFailure) << r.driver.transcriptText << FailedRunsLog();
    // Silent: the failure itself shows nothing, the rollback its own box.
    EXPECT_TRUE(r.Boxes("системной службы").empty()) << r.driver.transcriptText;
    EXPECT_FALSE(QueryConfig("GateMade").bExists);
    EXPECT_FALSE(QueryConfig("GateBroken").bExists);
    EXPECT_EQ(FileOrMissing(Product("Client\\gatesvc.exe")), "<missing>");
    EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, kProductKey));
    // The installation is rolled back, so the log is read from the Windows folder and not from the
    // product's.
    const std::string log = FailedRunsLog();
    const size_t failed = log.find("ERROR: Service add\\remove error\r\n");
    ASSERT_NE(failed, std::string::npos) << log;
    // Searched from the service error onwards, as the general failure line has to follow it.
    EXPECT_NE(log.find("ERROR : Unknown error occuped, installation breaked.\r\n", failed), std::string::npos) << log;
    EXPECT_NE(log.find("ERROR STEP = InstallServices (client.inf)"), std::string::npos) << log;
    EXPECT_NE(log.find("Rollback: service GateMade deleted"), std::string::npos) << log;
}

// A service that was there before the run and that the run pointed at its own program gets its
// own configuration back when the run fails: it must not point at a file the rollback deleted.
TEST_F(Services, AFailedRunPutsBackTheConfigurationOfAServiceItChanged)
{
    const std::string sections = "[DefaultInstall.Services]\r\n" + AddService("GateOlder") +
                                 InstallSection("GateOlder", "gatesvc.exe", SERVICE_AUTO_START) + "[" +
                                 PlatformSection("DefaultInstall") +
                                 "]\r\nAddService=GateBroken,,GateBroken.Missing\r\n";
    WriteServiceProduct("client.inf", "Client", sections, {"GateOlder", "GateBroken"});
    // Nothing needs to exist at this path: the service manager stores it unchecked, and the
    // service is never started.
    const std::string older = m_dist.PathOf("older\\older.exe");
    {
        // The block closes both handles before setup runs, so the test holds nothing open on the
        // service that the run changes.
        UniqueServiceHandle manager(OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CREATE_SERVICE));
        ASSERT_TRUE(manager);
        UniqueServiceHandle service(CreateServiceA(
            manager.get(), "GateOlder", "GateOlder", SERVICE_ALL_ACCESS, SERVICE_WIN32_OWN_PROCESS,
            SERVICE_DEMAND_START, SERVICE_ERROR_NORMAL, older.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr));
        ASSERT_TRUE(service) << GetLastError();
    }
    SetupResult r = InstallFirst(Instructions(1), kFailedAnswers, " -r");
    EXPECT_EQ(r.exitCode, kUnknownFailure) << r.driver.transcriptText << FailedRunsLog();
    const Config after = QueryConfig("GateOlder");
    ASSERT_TRUE(after.bExists);
    // The run sets gatesvc.exe and automatic start where the service had older.exe and demand
    // start, so a rollback that restored just one of the two would be noticed.
    EXPECT_EQ(after.strBinary, older);
    EXPECT_EQ(after.dwStart, static_cast<DWORD>(SERVICE_DEMAND_START));
    const std::string log = FailedRunsLog();
    EXPECT_NE(log.find("Rollback: configuration of service GateOlder put back"), std::string::npos) << log;
}

// A run that removes a service and then fails puts it back as it was, pointing at its program
// again in place.
TEST_F(Services, AFailedRunPutsBackTheServiceItRemoved)
{
    const std::string client = "[DefaultInstall.Services]\r\n" + AddService("GateKept") +
                               InstallSection("GateKept", "gatesvc.exe", SERVICE_AUTO_START) +
                               "[DefaultUninstall.Services]\r\nDelService=GateKept\r\n";
    WriteServiceProduct("client.inf", "Client", client, {"GateKept", "GateBroken"});
    // The tools component, not installed at first and added with the removal, has a broken
    // service section.
    m_dist.Script("tools.inf", "[Settings]\r\nTitle=Tools\r\nInstallDefault=0,0,1\r\n"
                               "[DefaultInstall]\r\n[DefaultUninstall]\r\n"
                               "[DefaultInstall.Services]\r\nAddService=GateBroken,,GateBroken.Missing\r\n");
    // Leaves tools.inf out of the component list, so its broken service section is not reached and
    // this first run succeeds.
    SetupResult r = InstallFirst(Instructions(1, "setup.inf\r\ncore.inf\r\nclient.inf\r\n"), kAnswerAll, " -r");
    ASSERT_EQ(r.exitCode, kRestartNeeded) << r.driver.transcriptText << FailedRunsLog();
    // The configuration as the first run made it, kept as the measure for what the rollback
    // restores.
    const Config before = QueryConfig("GateKept");
    ASSERT_TRUE(before.bExists);

    // Dropping client.inf and adding tools.inf makes a single run delete GateKept and then fail on
    // GateBroken.
    r = Maintain(Instructions(16, "setup.inf\r\ncore.inf\r\ntools.inf\r\n"), kFailedAnswers, " -r");
    EXPECT_EQ(r.exitCode, kUnknownFailure) << r.driver.transcriptText << FailedRunsLog();
    const Config after = QueryConfig("GateKept");
    ASSERT_TRUE(after.bExists) << FailedRunsLog();
    EXPECT_EQ(after.strBinary, before.strBinary);
    EXPECT_EQ(after.dwStart, before.dwStart);
    EXPECT_EQ(FileOrMissing(Product("Client\\gatesvc.exe")).size(), FileOrMissing(m_strStandIn).size());
    // A matching configuration alone would not show that the restored file is usable; starting the
    // service does.
    ExpectStartsAndStops("GateKept");
    const std::string log = FailedRunsLog();
    // Proves that the service was really removed in between; had the run failed earlier, the
    // checks above would pass without any rollback.
    EXPECT_NE(log.find("client.inf :Removing service from [DefaultUninstall.Services]\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Rollback: service GateKept put back"), std::string::npos) << log;
}

// A suite name of its own for the probe, so that it can be selected apart from the other service
// tests.
class ServiceProbeRun : public ServiceProduct {};

// A service the system keeps until the next start for its deletion: the run refuses to start,
// naming it, before its header and before any file.
TEST_F(ServiceProbeRun, AServiceMarkedForDeletionStopsTheRunBeforeItsHeader)
{
    const std::string sections = "[DefaultInstall.Services]\r\n" + AddService("GateMarked") +
                                 InstallSection("GateMarked", "gatesvc.exe");
    WriteServiceProduct("client.inf", "Client", sections, {"GateMarked"});

    // The same service, running from the distribution and deleted: marked while it runs.
    UniqueServiceHandle manager(OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CREATE_SERVICE));
    ASSERT_TRUE(manager);
    // Running from the distribution keeps the product's folder empty, so any file found there
    // later was put there by setup.
    const std::string program = m_dist.PathOf("Client\\gatesvc.exe");
    UniqueServiceHandle service(CreateServiceA(manager.get(), "GateMarked", "GateMarked", SERVICE_ALL_ACCESS,
                                               SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START, SERVICE_ERROR_NORMAL,
                                               program.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr));
    ASSERT_TRUE(service) << GetLastError();
    ASSERT_TRUE(StartServiceA(service.get(), 0, nullptr)) << GetLastError();
    ASSERT_EQ(WaitForState(service.get(), SERVICE_RUNNING), static_cast<DWORD>(SERVICE_RUNNING));
    // Deleting a running service with a handle open only marks it. `service` must therefore stay
    // open until setup has run, or the state under test could vanish.
    ASSERT_TRUE(DeleteService(service.get())) << GetLastError();

    SetupResult r = InstallFirst(Instructions(1), kAnswerAll, " -r");
    EXPECT_EQ(r.exitCode, kRefused) << r.driver.transcriptText << FailedRunsLog();
    const std::string text = "Невозможно создать сервис GateMarked\nпотому, что он помечен операционной системой для "
                             "удаления.\n Перезагрузите компьютер и попробуйте снова.";
    auto boxes = r.Boxes("Невозможно создать сервис GateMarked");
    ASSERT_EQ(boxes.size(), 1u) << r.driver.transcriptText;
    EXPECT_EQ(boxes[0]->icon, "error");
    // Together with the count above, this shows that the refusal is the one box of the whole run.
    EXPECT_EQ(r.driver.transcript.boxes.size(), 1u) << r.driver.transcriptText;
    EXPECT_EQ(FileOrMissing(Product("Client\\gatesvc.exe")), "<missing>");
    EXPECT_EQ(FileOrMissing(Product("readme.txt")), "<missing>");
    EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, kProductKey));
    const std::string log = FailedRunsLog();
    EXPECT_NE(log.find("Service GateMarked exist, but not permit operation with one\r\n"), std::string::npos) << log;
    std::string logged = text;
    // The log ends lines with CR LF where the box has LF. The search resumes two characters on,
    // behind the pair just written, or it would find the same LF again without end: in "a\nb" the
    // LF at 1 becomes a pair at 1 and 2, and the search goes on at 3.
    for (size_t at = logged.find('\n'); at != std::string::npos; at = logged.find('\n', at + 2))
        logged.replace(at, 1, "\r\n");
    EXPECT_NE(log.find(logged), std::string::npos) << log;
    EXPECT_EQ(log.find("Beginning installation at "), std::string::npos) << log;

    SERVICE_STATUS status = {};
    // Once the service has stopped and the handles close at the end of the test, the pending
    // deletion can finish and the name is free again.
    ControlService(service.get(), SERVICE_CONTROL_STOP, &status);
    WaitForState(service.get(), SERVICE_STOPPED);
}

} // namespace
} // namespace e2e
