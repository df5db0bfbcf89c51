// Shared COM modules as an administrator meets them: each product's copy registered through
// RegSvr32.exe, the machine-wide list of the folders holding a copy, the registration kept on a
// copy that stays until the last one goes, postponed registrations, bad lists and failed runs.
#include "ProductFixture.h"
#include "SetupRun.h"

#include "e2esupport/Registry.h"
#include "e2esupport/TestArguments.h"
#include "e2esupport/TextFiles.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace e2e {
namespace {

// Setup keeps one key per module, named after the file. Its "Location" value lists the folders
// that hold a copy, each closed by a semicolon, so two products give
// "...\Alpha\Com\;...\Beta\Com\;".
const char kModulesKey[] = "Software\\Morvalen\\Windows\\Setup\\Modules\\grid.ocx";
const char kMarkKey[] = "Software\\Morvalen\\Tests\\ComStandIn";
const char kRunOnceKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce";
const char kOk[] = "RegSvr32.exe return 0(NO ERROR)";

struct ModuleProduct {
    std::string strName;        // InternalProductName
    // These lines come right after the InstallOCX line, and that position has a meaning of its
    // own, as EveryLineAfterTheFirstModuleLineIsAModule shows. The text must end with a line
    // break, because the next section header follows directly.
    std::string strInstallMore; // more lines of the module component's install section
    std::string strRemoveMore;
};

// A product whose required component "Com" ships grid.ocx (the stand-in module) and lists it to
// be registered and unregistered.
void WriteModuleProduct(const Distribution& d, const ModuleProduct& p, const std::string& module)
{
    const std::string disks = "[SourceDisksNames]\r\n1=\"COM\",,,\r\n";
    // The one name serves as internal name, product name and subfolder. ProductKeyOf builds the
    // registry key from the same company and name, so the two must be changed together.
    d.Script("setup.inf", "[Settings]\r\nCompanyName=Morvalen\r\nInternalProductName=" + p.strName +
                              "\r\nProductName=" + p.strName + "\r\nSubDirectory=" + p.strName +
                              "\r\n[Components]\r\ncom.inf=Com,11\r\n"
                              "[DefaultInstall]\r\nCopyFiles=Root.Files\r\n[DefaultUninstall]\r\nDelFiles=Root.Files\r\n"
                              "[Root.Files]\r\nreadme.txt\r\n[DestinationDirs]\r\nDefaultDestDir=65600\r\n" +
                              disks + "[SourceDisksFiles]\r\nreadme.txt=1\r\n");
    // InstallOCX and RemoveOCX use the same folder number as DefaultDestDir, so the module is
    // registered exactly where CopyFiles puts it.
    d.Script("com.inf", "[Settings]\r\nTitle=COM\r\n"
                        "[DefaultInstall]\r\nCopyFiles=Com.Files\r\nInstallOCX=%65600%\\grid.ocx\r\n" +
                            p.strInstallMore +
                            "[DefaultUninstall]\r\nDelFiles=Com.Files\r\nRemoveOCX=%65600%\\grid.ocx\r\n" +
                            p.strRemoveMore +
                            "[Com.Files]\r\ngrid.ocx\r\n[DestinationDirs]\r\nDefaultDestDir=65600\r\n" + disks +
                            "[SourceDisksFiles]\r\ngrid.ocx=1,Com\r\n");
    d.Bytes("readme.txt", "readme\r\n");
    // The content is a parameter so that a test can ship a file that is no module at all.
    d.Bytes("Com\\grid.ocx", module);
}

// The result is empty both when no path was passed and when the file cannot be read. SetUp turns
// either into a failure.
std::string StandInBytes()
{
    const std::string path = BinaryPath("comstandin");
    auto bytes = path.empty() ? std::nullopt : ReadFileBytes(path);
    return bytes ? *bytes : std::string();
}

std::string ProductKeyOf(const std::string& name) { return "Software\\Morvalen\\Setup\\Products\\Morvalen-" + name; }

// The value's bytes up to its first zero, whatever its type.
std::string Location()
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kModulesKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return "<none>";
    // The initializer fills the whole buffer with zeros and the size passed on leaves out the last
    // byte. Text therefore ends properly even when the stored value has no terminator, as with the
    // binary value in ListOfTheWrongTypeOrWithGarbage.
    char data[2048] = "";
    DWORD size = sizeof data - 1;
    LONG rc = RegQueryValueExA(key, "Location", nullptr, nullptr, reinterpret_cast<BYTE*>(data), &size);
    RegCloseKey(key);
    return rc == ERROR_SUCCESS ? std::string(data) : "<none>";
}
std::string Mark() { return ReadRegistryString(HKEY_LOCAL_MACHINE, kMarkKey, "grid.ocx").value_or("<none>"); }
// The count goes up with each registration, which shows a repeated one that leaves the path in
// Mark unchanged.
DWORD Registrations() { return ReadRegistryDword(HKEY_LOCAL_MACHINE, kMarkKey, "grid.ocx registrations").value_or(0); }

std::string SystemFolder()
{
    char folder[MAX_PATH] = "";
    GetSystemDirectoryA(folder, MAX_PATH);
    return folder;
}

std::vector<std::string> RunOnceNames() { return RegistryValueNames(HKEY_LOCAL_MACHINE, kRunOnceKey); }

// The names setup gives its RunOnce values: 16 characters, digits or capital A to F.
// "0123456789ABCDEF" passes, while the same text in lower case or one character shorter does not.
bool IsGeneratedName(const std::string& name)
{
    return name.size() == 16 && std::all_of(name.begin(), name.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
           });
}

// Base of both suites. What these tests change is mostly machine-wide registry state, so it is
// cleaned before and after each test rather than left to the scratch folder.
class ModuleBase : public ::testing::Test {
protected:
    void SetUp() override
    {
        // m_module is filled when the fixture object is built, before SetUp, so it can be checked
        // here. A failure skips the test body.
        ASSERT_FALSE(m_module.empty()) << "pass --comstandin=<path>";
        Clean();
    }
    void TearDown() override { Clean(); }
    // Besides SetUp and TearDown, the tests that loop over cases call this at the start of each
    // case, since GoogleTest prepares the fixture once per test and not once per case.
    void Clean()
    {
        DeleteFailedRunsLog();
        DeleteRegistryTree(HKEY_LOCAL_MACHINE, kModulesKey);
        DeleteRegistryTree(HKEY_LOCAL_MACHINE, kMarkKey);
        // These are the product names the tests may use. Another name has to be added here, or its
        // key would stay in the registry.
        for (const char* name : {"Alpha", "Beta"})
            DeleteRegistryTree(HKEY_LOCAL_MACHINE, ProductKeyOf(name));
        // The names are collected into a vector first, so deleting values does not disturb the
        // enumeration. Values with names of another form are left alone.
        for (const std::string& name : RunOnceNames())
            if (IsGeneratedName(name))
                DeleteRegistryValueOf(name);
    }
    static void DeleteRegistryValueOf(const std::string& name)
    {
        HKEY key = nullptr;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kRunOnceKey, 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
            RegDeleteValueA(key, name.c_str());
            RegCloseKey(key);
        }
    }

    // The product's first installation into its folder below the scratch target; -r keeps a
    // restart the run asks for from being made.
    SetupResult Install(const Distribution& d, const std::string& name, const std::string& script = kAnswerAll)
    {
        // The instructions are written into the distribution, and -a names them without a folder.
        d.Text("silent.ini", Instructions(1));
        return RunSetup(d.SetupExe(), "-w -r -d " + Quote(Folder(name)) + " -a silent.ini", script);
    }
    // A maintenance run of the product's setup copy, which reads its instructions from the
    // distribution it came from.
    SetupResult Maintain(const Distribution& d, const std::string& name, int setupType,
                         const std::string& script = "default press Yes")
    {
        // `d` must be the distribution `name` was installed from, or the run would not find these
        // instructions. The tests pass 32 to reinstall and 64 to remove.
        d.Text("maintain.ini", Instructions(setupType));
        // Its log stays outside the product folder, which a removal takes away.
        m_strMaintenanceLog = m_target.PathOf(name + "-" + std::to_string(++m_nRuns) + ".log");
        // The setup copy inside the product folder is started with that folder as its current one,
        // as when the installed product is maintained.
        return RunSetup(Folder(name) + "\\Setup.exe", "-w -r -l " + Quote(m_strMaintenanceLog) + " -a maintain.ini",
                        script, Folder(name));
    }
    std::string Folder(const std::string& name) const { return m_target.PathOf(name); }
    // The closing backslash belongs to the result: the entries of "Location" are compared as this
    // text plus a semicolon.
    std::string ComFolder(const std::string& name) const { return Folder(name) + "\\Com\\"; }
    std::string ModuleOf(const std::string& name) const { return ComFolder(name) + "grid.ocx"; }
    // The installation's own log lies in the product folder, so it has to be read before a removal
    // takes that folder away.
    std::string LogOf(const std::string& name) const { return ReadAnsiText(Folder(name) + "\\Setup.log"); }

    // Reads the log of the latest Maintain call only. A test that needs the one before must read
    // it before the next run.
    std::string MaintenanceLog() const { return ReadAnsiText(m_strMaintenanceLog); }

    const std::string m_module = StandInBytes();
    std::string m_strMaintenanceLog;
    // Counts the maintenance runs so that each gets a log of its own: a reinstall and then a
    // removal of Alpha write Alpha-1.log and Alpha-2.log.
    int m_nRuns = 0;
    ScratchFolder m_target{"ocx"};
};

class SharedModules : public ModuleBase {};
class SharedModuleFaults : public ModuleBase {};

TEST_F(SharedModules, InstallRegistersReinstallKeepsTheListRemovalUnregisters)
{
    Distribution alpha;
    WriteModuleProduct(alpha, {"Alpha", "", ""}, m_module);
    SetupResult installed = Install(alpha, "Alpha");
    ASSERT_EQ(installed.exitCode, 0) << installed.driver.transcriptText << FailedRunsLog();
    EXPECT_TRUE(installed.driver.transcript.boxes.empty()) << installed.driver.transcriptText;
    EXPECT_EQ(FileOrMissing(ModuleOf("Alpha")), m_module);
    EXPECT_EQ(Location(), ComFolder("Alpha") + ";");
    EXPECT_EQ(Mark(), ModuleOf("Alpha"));
    EXPECT_EQ(Registrations(), 1u);
    std::string log = LogOf("Alpha");
    // The searched text is one unbroken block, so no other line may stand between the module, the
    // result of RegSvr32.exe and the success message.
    EXPECT_NE(log.find("InstallOCXs\r\nocx = \"" + ModuleOf("Alpha") + "\"\r\n" + kOk + "\r\nOperation successful\r\n"),
              std::string::npos)
        << log;

    // Reinstalled into the same folder: listed once, registered again.
    SetupResult again = Maintain(alpha, "Alpha", 32);
    ASSERT_EQ(again.exitCode, 0) << again.driver.transcriptText << FailedRunsLog();
    // The folder is already in the list and must not be added a second time, although the count
    // below rises from 1 to 2.
    EXPECT_EQ(Location(), ComFolder("Alpha") + ";");
    EXPECT_EQ(Mark(), ModuleOf("Alpha"));
    EXPECT_EQ(Registrations(), 2u);

    SetupResult removed = Maintain(alpha, "Alpha", 64);
    ASSERT_EQ(removed.exitCode, 0) << removed.driver.transcriptText << FailedRunsLog();
    EXPECT_EQ(Mark(), "<none>") << "unregistered";
    // The key itself goes with the last copy, not just its "Location" value.
    EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, kModulesKey));
    EXPECT_FALSE(FileExists(ModuleOf("Alpha")));
    EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, ProductKeyOf("Alpha")));
    std::string removal = MaintenanceLog();
    // The last copy is saved for a rollback before it goes.
    EXPECT_NE(removal.find("RemoveOCXs\r\nocx = \"" + ModuleOf("Alpha") + "\"\r\n\tBackup " + ModuleOf("Alpha") + " -> " +
                           ModuleOf("Alpha") + ".backup\r\n" + kOk + "\r\nOperation successful"),
              std::string::npos)
        << removal;
}

// Two products install the same module, each into its own folder: the registration always names a
// copy that is there, and only the last removal takes it away.
TEST_F(SharedModules, SecondProductKeepsTheModuleRegisteredUntilTheLastGoes)
{
    Distribution alpha, beta;
    WriteModuleProduct(alpha, {"Alpha", "", ""}, m_module);
    WriteModuleProduct(beta, {"Beta", "", ""}, m_module);
    ASSERT_EQ(Install(alpha, "Alpha").exitCode, 0) << FailedRunsLog() << LogOf("Alpha");
    ASSERT_EQ(Install(beta, "Beta").exitCode, 0) << FailedRunsLog() << LogOf("Beta");
    // The second product is added at the end of the list, and its copy takes over the
    // registration.
    EXPECT_EQ(Location(), ComFolder("Alpha") + ";" + ComFolder("Beta") + ";");
    EXPECT_EQ(Mark(), ModuleOf("Beta"));

    SetupResult first = Maintain(alpha, "Alpha", 64);
    ASSERT_EQ(first.exitCode, 0) << first.driver.transcriptText << FailedRunsLog();
    // Only Alpha's folder is taken out, and the rest of the list stays as it was.
    EXPECT_EQ(Location(), ComFolder("Beta") + ";");
    EXPECT_EQ(Mark(), ModuleOf("Beta")) << "the copy that stays is registered again";
    EXPECT_FALSE(FileExists(ModuleOf("Alpha")));
    EXPECT_EQ(FileOrMissing(ModuleOf("Beta")), m_module);
    // Removing Alpha must run RegSvr32.exe on Beta's copy. The Mark check alone would not show
    // this, since it named Beta's copy before the removal too.
    const std::string again = "\"" + SystemFolder() + "\\RegSvr32.exe\" /s \"" + ModuleOf("Beta") + "\"\r\n" + kOk +
                              "\r\nOperation successful";
    const std::string log = MaintenanceLog();
    EXPECT_NE(log.find(again), std::string::npos) << log;

    // With Beta the list becomes empty, so this removal unregisters the module instead of
    // registering another copy.
    SetupResult last = Maintain(beta, "Beta", 64);
    ASSERT_EQ(last.exitCode, 0) << last.driver.transcriptText << FailedRunsLog();
    EXPECT_EQ(Mark(), "<none>");
    EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, kModulesKey));
    EXPECT_FALSE(FileExists(ModuleOf("Beta")));
}

// A module RegSvr32.exe cannot register now is registered at the next start: RunOnce gets its
// command, the run asks for a restart, and the product is installed all the same.
TEST_F(SharedModules, FailedRegistrationIsLeftToTheNextStart)
{
    struct Case {
        const char* szName;
        bool bStandIn;
        const char* szFailWith; // the stand-in's chosen result, or null
        const char* szExit;
    } cases[] = {
        {"the entry point fails", true, "80004005", "RegSvr32.exe return 5(FAIL_REG)"},
        {"no module at all", false, nullptr, "RegSvr32.exe return 3(FAIL_LOAD)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.szName);
        // The key, the mark and the RunOnce values of the previous case would otherwise be counted
        // in this one.
        Clean();
        Distribution alpha;
        ModuleProduct product{"Alpha", "", ""};
        WriteModuleProduct(alpha, product, c.bStandIn ? m_module : std::string("MZ but nothing else"));
        if (c.szFailWith) {
            // The marker goes where the module is installed.
            alpha.Script("com.inf", "[Settings]\r\nTitle=COM\r\n"
                                "[DefaultInstall]\r\nCopyFiles=Com.Files\r\nInstallOCX=%65600%\\grid.ocx\r\n"
                                "[DefaultUninstall]\r\nDelFiles=Com.Files\r\nRemoveOCX=%65600%\\grid.ocx\r\n"
                                "[Com.Files]\r\ngrid.ocx\r\ngrid.ocx.fail\r\n[DestinationDirs]\r\nDefaultDestDir=65600\r\n"
                                "[SourceDisksNames]\r\n1=\"COM\",,,\r\n"
                                "[SourceDisksFiles]\r\ngrid.ocx=1,Com\r\ngrid.ocx.fail=1,Com\r\n");
            alpha.Bytes("Com\\grid.ocx.fail", c.szFailWith);
        }
        // RunOnce may hold values of other programs, so the test compares the names before and
        // after the run instead of expecting an empty key.
        const std::vector<std::string> before = RunOnceNames();
        SetupResult r = Install(alpha, "Alpha");
        EXPECT_EQ(r.exitCode, -16) << "a restart is needed: " << r.driver.transcriptText << FailedRunsLog();
        EXPECT_TRUE(r.driver.transcript.boxes.empty()) << r.driver.transcriptText;
        EXPECT_EQ(Mark(), "<none>");
        // The folder is listed although the registration failed, so that a later removal knows of
        // this copy.
        EXPECT_EQ(Location(), ComFolder("Alpha") + ";");
        std::vector<std::string> fresh;
        for (const std::string& name : RunOnceNames())
            if (std::find(before.begin(), before.end(), name) == before.end())
                fresh.push_back(name);
        ASSERT_EQ(fresh.size(), 1u);
        EXPECT_TRUE(IsGeneratedName(fresh[0])) << fresh[0];
        // The delayed command names RegSvr32.exe with its full path and puts both paths in quotes,
        // so folders with spaces work at the next start.
        EXPECT_EQ(ReadRegistryString(HKEY_LOCAL_MACHINE, kRunOnceKey, fresh[0]).value_or("<none>"),
                  "\"" + SystemFolder() + "\\RegSvr32.exe\" /s \"" + ModuleOf("Alpha") + "\"");
        const std::string log = LogOf("Alpha");
        // The result of RegSvr32.exe must be followed at once by the delay message: 5 when the
        // entry point fails, 3 when the file cannot be loaded.
        EXPECT_NE(log.find(std::string(c.szExit) + "\r\nOperation delayed\r\n"), std::string::npos) << log;
        EXPECT_NE(log.find("Reboot needed = 1"), std::string::npos) << log;
        EXPECT_TRUE(RegistryKeyExists(HKEY_LOCAL_MACHINE, ProductKeyOf("Alpha")));
        // Removed again, the module is forgotten all the same.
        ASSERT_EQ(Maintain(alpha, "Alpha", 64).exitCode, 0) << FailedRunsLog();
        EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, kModulesKey));
        EXPECT_FALSE(FileExists(ModuleOf("Alpha")));
    }
}

// A module held open by someone: a reinstall's copy of it waits for the next start, and so does
// its registration; a removal leaves its deletion to the next start.
TEST_F(SharedModules, HeldModuleIsLeftToTheNextStart)
{
    Distribution alpha;
    WriteModuleProduct(alpha, {"Alpha", "", ""}, m_module);
    ASSERT_EQ(Install(alpha, "Alpha").exitCode, 0) << FailedRunsLog() << LogOf("Alpha");
    // Pending renames are machine-wide and may already hold entries, so the later check looks only
    // at what was added after this point.
    const auto pendingBefore = PendingRenames();
    // Share mode 0 keeps other processes from opening the file at all. Replacing, loading and
    // deleting it then fail with a sharing violation, error 32.
    HANDLE held = CreateFileA(ModuleOf("Alpha").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    const std::vector<std::string> before = RunOnceNames();

    SetupResult reinstalled = Maintain(alpha, "Alpha", 32);
    EXPECT_EQ(reinstalled.exitCode, -16) << reinstalled.driver.transcriptText << MaintenanceLog();
    std::string log = MaintenanceLog();
    EXPECT_NE(log.find("InstallOCXs\r\nocx = \"" + ModuleOf("Alpha") + "\"\r\nOperation delayed\r\n"),
              std::string::npos)
        << log;
    // The search starts at the InstallOCXs heading and must find nothing. RegSvr32.exe is not even
    // tried, since it would register the old copy.
    EXPECT_EQ(log.find("RegSvr32.exe return", log.find("InstallOCXs")), std::string::npos) << "not registered now";
    std::vector<std::string> fresh;
    for (const std::string& name : RunOnceNames())
        if (std::find(before.begin(), before.end(), name) == before.end())
            fresh.push_back(name);
    ASSERT_EQ(fresh.size(), 1u) << log;
    EXPECT_EQ(ReadRegistryString(HKEY_LOCAL_MACHINE, kRunOnceKey, fresh[0]).value_or("<none>"),
              "\"" + SystemFolder() + "\\RegSvr32.exe\" /s \"" + ModuleOf("Alpha") + "\"");

    // The handle is still open, so the removal meets the same held file as the reinstall did.
    SetupResult removed = Maintain(alpha, "Alpha", 64);
    EXPECT_EQ(removed.exitCode, -16) << removed.driver.transcriptText << MaintenanceLog();
    log = MaintenanceLog();
    EXPECT_NE(log.find("removing ocx: " + ModuleOf("Alpha") + " is in use (error 32): it is deleted at the next restart\r\n"
                       "Operation delayed\r\n"),
              std::string::npos)
        << log;
    // The module leaves the list at once, even though its file stays until the restart.
    EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, kModulesKey));
    bool deletionPending = false;
    // A pending rename with an empty target is how Windows notes a file to be deleted at the next
    // start.
    for (const PendingRename& rename : NewPendingRenames(pendingBefore, PendingRenames()))
        deletionPending = deletionPending || (PendingPath(rename.source) == ModuleOf("Alpha") && rename.target.empty());
    EXPECT_TRUE(deletionPending) << DescribePendingRenames(PendingRenames());
    // Closed only now, because both maintenance runs have to find the file in use.
    CloseHandle(held);
}

// Lines after the first InstallOCX line are module entries whatever their key; lines before it
// are not.
TEST_F(SharedModules, EveryLineAfterTheFirstModuleLineIsAModule)
{
    Distribution alpha;
    // The AddReg line lands after InstallOCX and is therefore read as a module. No second.ocx is
    // shipped, so it cannot be registered now and the run ends with the restart code -16.
    WriteModuleProduct(alpha, {"Alpha", "AddReg=%65600%\\second.ocx\r\n", ""}, m_module);
    SetupResult r = Install(alpha, "Alpha", "default press OK");
    EXPECT_EQ(r.exitCode, -16) << r.driver.transcriptText << FailedRunsLog();
    const std::string log = LogOf("Alpha");
    EXPECT_NE(log.find("ocx = \"" + ComFolder("Alpha") + "second.ocx\""), std::string::npos) << log;
    // "Com.Files" is the value of the CopyFiles line, which stands before the first InstallOCX
    // line and must not be taken for a module.
    EXPECT_EQ(log.find("ocx = \"Com.Files\""), std::string::npos) << log;
    EXPECT_EQ(Mark(), ModuleOf("Alpha"));
    // Clean deletes only the key of grid.ocx, so this test removes the second key itself.
    DeleteRegistryTree(HKEY_LOCAL_MACHINE, "Software\\Morvalen\\Windows\\Setup\\Modules\\second.ocx");
}

// A "Location" someone else spoilt: the run goes on, the log says what it met, and the
// module is still registered on install and gone after the last removal.
TEST_F(SharedModuleFaults, ListOfTheWrongTypeOrWithGarbage)
{
    // The strings are built with an explicit length, because a plain literal would end at its
    // first zero: the number needs its 4 bytes, and the texts count their terminator, as
    // "C:\gone\;" with 9 characters and a length of 10. The binary case has no terminator on
    // purpose. The types in the expected log lines are the registry's own numbers, 4 for REG_DWORD
    // and 3 for REG_BINARY.
    struct Case {
        const char* szName;
        DWORD dwType;
        std::string strData;
        const char* szInstallLog; // a line the installation writes, or null
    } cases[] = {
        {"a number", REG_DWORD, std::string("\x01\x00\x00\x00", 4),
         "installing ocx: 'Location' of Software\\Morvalen\\Windows\\Setup\\Modules\\grid.ocx has type 4"},
        {"bytes without an end", REG_BINARY, std::string("\xFF\xFE\x01garbage"), "has type 3"},
        {"text that names no folder", REG_SZ, std::string("garbage;more|garbage", 21), nullptr},
        {"a folder that is gone", REG_SZ, std::string("C:\\gone\\;", 10), nullptr},
        {"an empty list", REG_SZ, std::string("", 1), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.szName);
        Clean();
        HKEY key = nullptr;
        // The spoilt value is planted before the installation, so setup meets it on its first look
        // at the list.
        ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, kModulesKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        RegSetValueExA(key, "Location", 0, c.dwType, reinterpret_cast<const BYTE*>(c.strData.data()),
                       static_cast<DWORD>(c.strData.size()));
        RegCloseKey(key);

        Distribution alpha;
        WriteModuleProduct(alpha, {"Alpha", "", ""}, m_module);
        SetupResult r = Install(alpha, "Alpha");
        ASSERT_EQ(r.exitCode, 0) << r.driver.transcriptText << FailedRunsLog();
        EXPECT_TRUE(r.driver.transcript.boxes.empty()) << r.driver.transcriptText;
        EXPECT_EQ(Mark(), ModuleOf("Alpha"));
        const std::string location = Location();
        // Only the presence of the new folder is required. What becomes of the spoilt text around
        // it is left open.
        EXPECT_NE(location.find(ComFolder("Alpha") + ";"), std::string::npos) << location;
        if (c.szInstallLog) {
            EXPECT_NE(LogOf("Alpha").find(c.szInstallLog), std::string::npos) << LogOf("Alpha");
        }

        SetupResult removed = Maintain(alpha, "Alpha", 64);
        ASSERT_EQ(removed.exitCode, 0) << removed.driver.transcriptText << FailedRunsLog();
        EXPECT_EQ(Mark(), "<none>") << "no registration may name the removed copy";
        // Whatever the list held besides Alpha, the removal must not take it for another copy that
        // stays.
        EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, kModulesKey));
        EXPECT_FALSE(FileExists(ModuleOf("Alpha")));
    }
}

// A key without its list: the installation says so and goes on without registering; the removal
// takes its copy for the last one.
TEST_F(SharedModuleFaults, KeyWithoutItsList)
{
    HKEY key = nullptr;
    // A key that exists without "Location" is a different case from no key at all, where the
    // installation creates the list and registers the module.
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, kModulesKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(key);
    Distribution alpha;
    WriteModuleProduct(alpha, {"Alpha", "", ""}, m_module);
    SetupResult r = Install(alpha, "Alpha", "default press OK");
    // The warning does not fail the run: the exit code is 0 and the product is installed.
    ASSERT_EQ(r.exitCode, 0) << r.driver.transcriptText << FailedRunsLog();
    // The 0x2 in the box and the error 2 in the log are the same Windows code, for something not
    // found.
    const std::string warning = "Warning(0x2) : Can't install OCX(" + ModuleOf("Alpha") + ")";
    ASSERT_EQ(r.Boxes(warning).size(), 1u) << r.driver.transcriptText;
    const std::string log = LogOf("Alpha");
    EXPECT_NE(log.find("installing ocx: can't open key 'Location', error 2"), std::string::npos) << log;
    // Nothing was registered, yet the removal below must still succeed and delete both the key and
    // the file.
    EXPECT_EQ(Mark(), "<none>");

    SetupResult removed = Maintain(alpha, "Alpha", 64);
    ASSERT_EQ(removed.exitCode, 0) << removed.driver.transcriptText << FailedRunsLog();
    EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, kModulesKey));
    EXPECT_FALSE(FileExists(ModuleOf("Alpha")));
}

} // namespace
} // namespace e2e
