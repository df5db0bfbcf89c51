// setup.exe from its start to the choice of the run mode, run as an administrator would.
#include "SetupRun.h"

#include "e2esupport/Registry.h"
#include "e2esupport/TextFiles.h"

#include <windows.h>

#include <gtest/gtest.h>

namespace e2e {
namespace {

// Ends inside [Settings], so keys appended directly after it still belong to that section.
const char kSettings[] = "[Settings]\r\nCompanyName=Morvalen\r\nInternalProductName=Gate\r\n"
                         "ProductName=\"Шлюз\"\r\n";

// A product with a required, an optional and a missing component.
void WriteSmallProduct(const Distribution& d, const std::string& extraSettings = "")
{
    // `extraSettings` lands before [Components] and must hold plain keys, not a section header.
    // missing.inf is listed but never written, and sub.inf hangs below core.inf, so the tree has
    // two levels. The log shows flag 11 as Required and 0 as Optional.
    d.Script("setup.inf", kSettings + extraSettings +
                              "[Components]\r\ncore.inf=Core,11\r\nmissing.inf=X,0\r\nclient.inf=Client,0\r\n");
    d.Script("core.inf", "[Settings]\r\nTitle=\"Ядро\"\r\n[Components]\r\nsub.inf=Sub,0\r\n");
    d.Script("sub.inf", "[Settings]\r\nTitle=Sub\r\n");
    d.Script("client.inf", "[Settings]\r\nTitle=Client\r\n");
}

// Gives each test a machine without an installed product. The log of failed runs is cleared
// beforehand because runs add to it, and it is not cleared afterwards.
class Startup : public ::testing::Test {
protected:
    void SetUp() override
    {
        DeleteFailedRunsLog();
        DeleteRegistryTree(HKEY_LOCAL_MACHINE, kProductKey);
    }
    void TearDown() override { DeleteRegistryTree(HKEY_LOCAL_MACHINE, kProductKey); }
};

TEST_F(Startup, HelpShowsTheUsageAndEndsWith1223)
{
    Distribution d;
    WriteSmallProduct(d);
    SetupResult r = RunSetup(d.SetupExe(), "-w -h", "default press OK");
    EXPECT_EQ(r.exitCode, 1223);
    ASSERT_EQ(r.driver.transcript.boxes.size(), 1u) << r.driver.transcriptText;
    const TranscriptBox& box = r.driver.transcript.boxes[0];
    EXPECT_EQ(box.caption, "Help");
    // The heading is 33 characters long, counting both line feeds.
    EXPECT_EQ(box.text.substr(0, 33), "Setup command line parameters :\n\n");
    // Spelled as the program prints it; correcting the text here would break the match.
    EXPECT_NE(box.text.find("-r             \t: Don't allow to rebout after installation"), std::string::npos);
    EXPECT_EQ(box.buttons.size(), 1u);
    // The log of the run is kept with the failed runs.
    std::string log = FailedRunsLog();
    EXPECT_NE(log.find("Command line = "), std::string::npos) << log;
    EXPECT_NE(log.find("ExitCode = 1223"), std::string::npos) << log;
}

TEST_F(Startup, AnotherRunningSetupAsksRetryUntilCancel)
{
    Distribution d;
    WriteSmallProduct(d);
    // The test holds the mutex that a running setup would hold, so the program sees another
    // instance without one being started.
    HANDLE other = CreateMutexA(nullptr, TRUE, "MainMutexMorvalenSetup");
    ASSERT_TRUE(other);
    SetupResult r = RunSetup(d.SetupExe(), "-w", "first press Retry\ndefault press Cancel");
    CloseHandle(other);
    EXPECT_EQ(r.exitCode, 1223);
    auto boxes = r.Boxes(texts::kAnotherSetup);
    // The mutex is still held at the retry, so the check fails again and asks a second time; the
    // second answer ends the run.
    ASSERT_EQ(boxes.size(), 2u) << r.driver.transcriptText;
    EXPECT_EQ(boxes[0]->answer, "Retry");
    EXPECT_EQ(boxes[1]->answer, "Cancel");
    EXPECT_EQ(DescribeButtons(*boxes[0]).find("4:"), 0u) << DescribeButtons(*boxes[0]);
    // Nothing else was started.
    EXPECT_EQ(r.driver.transcript.boxes.size(), 2u);
}

// Both an absent and an unparsable setup.inf give the same box, so the cases are told apart by the
// log line.
TEST_F(Startup, MissingOrBrokenSetupInfGivesMessage111)
{
    struct Case {
        const char* name;
        const char* script; // null: no setup.inf at all
        const char* logLine;
    } cases[] = {
        {"missing", nullptr, "\"setup.inf\" not found"},
        {"syntax error", "[Version\r\nSignature=\"$Windows NT$\"\r\n[Settings\r\n", "Can't open"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The log collects over runs, so without this the first case's message could satisfy the
        // second.
        DeleteFailedRunsLog();
        Distribution d;
        if (c.script)
            d.Bytes("setup.inf", c.script);
        SetupResult r = RunSetup(d.SetupExe(), "-w", "default press OK");
        EXPECT_EQ(r.exitCode, 1223);
        auto boxes = r.Boxes(texts::kCannotOpen);
        ASSERT_EQ(boxes.size(), 1u) << r.driver.transcriptText;
        EXPECT_EQ(boxes[0]->icon, "error");
        std::string log = FailedRunsLog();
        EXPECT_NE(log.find(texts::kCannotOpen), std::string::npos) << log;
        EXPECT_NE(log.find(c.logLine), std::string::npos) << log;
    }
}

// The rule demands Windows NT 99, which no system meets. The refusal shows the script's VerError
// or, without one, the built-in text, and the message about setup.inf follows it.
TEST_F(Startup, VersionRuleShowsVerErrorThen111)
{
    struct Case {
        const char* name;
        const char* settings;
        const char* expected;
    } cases[] = {
        {"own text", "CheckVersion\r\nWindowsNT=99,0,0\r\nVerError=\"Нужна Windows новее\"\r\n", "Нужна Windows новее"},
        {"default text", "CheckVersion\r\nWindowsNT=99,0,0\r\n", texts::kUnsupported},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Distribution d;
        WriteSmallProduct(d, c.settings);
        SetupResult r = RunSetup(d.SetupExe(), "-w", "default press OK");
        EXPECT_EQ(r.exitCode, 1223);
        ASSERT_EQ(r.driver.transcript.boxes.size(), 2u) << r.driver.transcriptText;
        EXPECT_EQ(r.driver.transcript.boxes[0].text, c.expected);
        EXPECT_EQ(r.driver.transcript.boxes[0].icon, "error");
        EXPECT_EQ(r.driver.transcript.boxes[1].text, texts::kCannotOpen);
    }
}

TEST_F(Startup, VersionRuleWithoutCheckVersionIsIgnored)
{
    Distribution d;
    WriteSmallProduct(d, "WindowsNT=99,0,0\r\n");
    SetupResult r = RunSetup(d.SetupExe(), "-w", "default press OK");
    // A refused version is followed by this message, as the test above shows, so its absence means
    // that the rule was not applied.
    EXPECT_TRUE(r.Boxes(texts::kCannotOpen).empty()) << r.driver.transcriptText;
}

// Wine reports the Windows version the prefix is set to.
class WindowsVersion : public Startup {
protected:
    // The setting belongs to the prefix and is read when a process starts, so it has to be written
    // before setup is run.
    void Use(const char* version) { ASSERT_TRUE(WriteRegistryString(HKEY_CURRENT_USER, "Software\\Wine", "Version", version)); }
    void TearDown() override
    {
        // The registry value outlives the test, so later tests would otherwise run under the last
        // version tried here.
        Use("win7");
        Startup::TearDown();
    }
};

TEST_F(WindowsVersion, OldWindowsIsRefusedAndNewerRulesApply)
{
    // The limits sit close to the versions: build 2222 fails a rule asking for 2223 by one, while
    // Windows 2000, being 5.0.2195, meets its rule exactly. NT 4.0 falls short of the same rule.
    struct Case {
        const char* version;
        const char* settings;
        bool refusedAtStart; // message 108 before anything else
        // The script's own VerError comes up first. With both flags false the run must get past
        // the version checks.
        bool verError;
    } cases[] = {
        {"nt351", "", true, false},
        {"win98", "", false, false}, // Wine's 98 is the second edition (build 2222)
        {"win98", "CheckVersion\r\nWindows9x=4,10,2223\r\nVerError=\"Старая\"\r\n", false, true},
        {"nt40", "CheckVersion\r\nWindowsNT=5,0,2195\r\nVerError=\"Старая\"\r\n", false, true},
        {"win2k", "CheckVersion\r\nWindowsNT=5,0,2195\r\nVerError=\"Старая\"\r\n", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.version) + " " + c.settings);
        Use(c.version);
        Distribution d;
        WriteSmallProduct(d, c.settings);
        SetupResult r = RunSetup(d.SetupExe(), "-w", "default press OK");
        // The accepted cases end with this code too, because answering OK throughout leaves the
        // wizard; the boxes have to tell the cases apart.
        EXPECT_EQ(r.exitCode, 1223);
        const auto& boxes = r.driver.transcript.boxes;
        ASSERT_FALSE(boxes.empty()) << r.driver.transcriptText;
        if (c.refusedAtStart) {
            ASSERT_EQ(boxes.size(), 1u) << r.driver.transcriptText;
            EXPECT_EQ(boxes[0].text, texts::kUnsupported);
        } else if (c.verError) {
            // Just the first box is checked, since another message follows a version refusal.
            EXPECT_EQ(boxes[0].text, "Старая");
        } else {
            EXPECT_TRUE(r.Boxes(texts::kUnsupported).empty()) << r.driver.transcriptText;
            EXPECT_TRUE(r.Boxes("Старая").empty()) << r.driver.transcriptText;
            EXPECT_TRUE(r.Boxes(texts::kCannotOpen).empty()) << r.driver.transcriptText;
        }
    }
}

TEST_F(Startup, TreeLoadIsLogged)
{
    Distribution d;
    WriteSmallProduct(d);
    // Lies in the distribution but is named in no [Components] section, so the expected log does
    // not mention it.
    d.Bytes("broken.inf", "[Version\r\n");
    SetupResult r = RunSetup(d.SetupExe(), "-w", "default press OK");
    EXPECT_EQ(r.exitCode, 1223);
    std::string log = FailedRunsLog();
    // Compared as one block, so order and indentation count: two more spaces for each level of the
    // tree. The total of 3 is core.inf, sub.inf and client.inf; missing.inf is logged but not
    // counted.
    EXPECT_NE(log.find("Loading Children\r\n"
                       "  Component \"core.inf\" : \tflags : Required\t, Loading - OK\r\n"
                       "    Component \"sub.inf\" : \tflags : Optional\t, Loading - OK\r\n"
                       "  Component \"missing.inf\" : \tflags : Optional\t, Loading - ERROR NOT FOUND\r\n"
                       "  Component \"client.inf\" : \tflags : Optional\t, Loading - OK\r\n"
                       "Found 3 Component(s)\r\n"
                       "AdjustInstalledComponents\r\n"
                       "  \"setup.inf\" not installed\r\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("Starting Interactive Setup"), std::string::npos);
    // The first installation's wizard opens; the script's OK leaves it through the confirmation.
    EXPECT_EQ(r.Boxes("Добро пожаловать").size(), 1u) << r.driver.transcriptText;
    EXPECT_TRUE(r.Boxes("WIZARD failed").empty()) << r.driver.transcriptText;
}

TEST_F(Startup, FailedRunsCollectInTheWindowsFolder)
{
    Distribution d;
    WriteSmallProduct(d);
    // Help is the shortest way to a run that does not end with 0, and two such runs show that the
    // second adds to the log instead of replacing it.
    RunSetup(d.SetupExe(), "-w -h", "default press OK");
    RunSetup(d.SetupExe(), "-w -h", "default press OK");
    std::string log = FailedRunsLog();
    size_t first = log.find("Setup started ...");
    ASSERT_NE(first, std::string::npos) << log;
    // The search starts one past the first match, so it needs a second run's line.
    EXPECT_NE(log.find("Setup started ...", first + 1), std::string::npos) << log;
}

TEST_F(Startup, LogFileOptionKeepsTheLogThere)
{
    Distribution d;
    WriteSmallProduct(d);
    // The space in the name makes the quoting of the -l argument part of the test.
    std::string logFile = d.PathOf("my run.log");
    SetupResult r = RunSetup(d.SetupExe(), "-w -l " + Quote(logFile) + " -h", "default press OK");
    EXPECT_EQ(r.exitCode, 1223);
    std::string log = ReadAnsiText(logFile);
    EXPECT_NE(log.find("Setup started ..."), std::string::npos);
    EXPECT_NE(log.find("ExitCode = 1223"), std::string::npos) << log;
    // With -l the log goes to the named file alone; SetUp cleared the collecting log, so any text
    // here would come from this run.
    EXPECT_EQ(FailedRunsLog(), "");
}

TEST_F(Startup, UnknownOptionsAndStrayTokensAreIgnored)
{
    Distribution d;
    WriteSmallProduct(d);
    // Mixes an unknown option, a slash option, a loose word, and an open quote at the end. The
    // capital -A is ignored as well: a lower-case -a with a missing file would end the run with 6.
    SetupResult r = RunSetup(d.SetupExe(), "-w -x /Q stray -A x.ini \"unbalanced", "default press OK");
    EXPECT_EQ(r.exitCode, 1223);
    // The welcome page shows that the run went on normally in spite of the odd arguments.
    EXPECT_EQ(r.Boxes("Добро пожаловать").size(), 1u) << r.driver.transcriptText;
}

TEST_F(Startup, RunningProductProgramAsksRetryCancel)
{
    Distribution d;
    WriteSmallProduct(d);
    // Replaces the client script of the small product. The second field is the mutex to look for
    // and the third the name shown to the user; the first is left empty.
    d.Script("client.inf", "[Settings]\r\nTitle=Client\r\nCheckMutex=,\"GateClientRunning\",\"Клиент шлюза\"\r\n");
    // Stands in for the running client program and is held until setup has ended, so pressing
    // Retry meets it again.
    HANDLE running = CreateMutexA(nullptr, TRUE, "GateClientRunning");
    ASSERT_TRUE(running);
    SetupResult r = RunSetup(d.SetupExe(), "-w", "first press Retry\ndefault press Cancel");
    CloseHandle(running);
    EXPECT_EQ(r.exitCode, 1223);
    auto boxes = r.Boxes(texts::kRunning);
    ASSERT_EQ(boxes.size(), 2u) << r.driver.transcriptText;
    // The display name goes into the text twice, bare in the first sentence and in quotes in the
    // request to close the program.
    EXPECT_NE(boxes[0]->text.find("Приложение Клиент шлюза в данный момент"), std::string::npos);
    EXPECT_NE(boxes[0]->text.find("завершите приложение \"Клиент шлюза\"."), std::string::npos);
    EXPECT_EQ(boxes[0]->icon, "information");
    EXPECT_TRUE(r.Boxes("WIZARD").empty());
    std::string log = FailedRunsLog();
    EXPECT_NE(log.find("\"client.inf\" from [Settings]CheckMutex"), std::string::npos) << log;
    EXPECT_NE(log.find("Checking mutex = \"GateClientRunning\"\t"), std::string::npos) << log;
}

TEST_F(Startup, MalformedCheckMutexLineIsAnInfError)
{
    Distribution d;
    WriteSmallProduct(d);
    // The CheckMutex line has the same shape as in the test above; what differs is the key after
    // it, and that key is the one the error names.
    d.Script("client.inf", "[Settings]\r\nCheckMutex=,\"A\",\"B\"\r\nOther=x\r\n");
    SetupResult r = RunSetup(d.SetupExe(), "-w", "default press OK");
    EXPECT_EQ(r.exitCode, 1223);
    auto boxes = r.Boxes("Error in file client.inf");
    ASSERT_EQ(boxes.size(), 1u) << r.driver.transcriptText;
    EXPECT_EQ(boxes[0]->caption, "INF Error");
    EXPECT_NE(boxes[0]->text.find("Field : \"Other\") !"), std::string::npos) << boxes[0]->text;
}

// An installed product whose record points at `destination`.
void RecordProduct(const std::string& destination, const std::string& components = ",setup.inf,core.inf,")
{
    // Writes the registry record and the Setup.ini in the product folder. A fatal failure returns
    // from this helper only, so the test itself would go on.
    ASSERT_TRUE(WriteRegistryString(HKEY_LOCAL_MACHINE, kProductKey, "DestinationPath", destination));
    ASSERT_TRUE(WriteRegistryString(HKEY_LOCAL_MACHINE, kProductKey, "SourcePath", "C:\\Original"));
    // The list has a comma at both ends as well as between the names; a caller passing its own
    // list should keep that form.
    ASSERT_TRUE(WriteRegistryString(HKEY_LOCAL_MACHINE, kProductKey, "InstalledComponents", components));
    ASSERT_TRUE(WriteTextFile(destination + "\\Setup.ini", "[Setup]\r\nInstalled=1\r\n"));
}

TEST_F(Startup, LockedFileOfTheInstalledProductAsksRetryCancel)
{
    Distribution d;
    WriteSmallProduct(d);
    // Gives the bare file name. The file is found in the product's Client folder, the folder
    // setup.inf assigns to client.inf.
    d.Script("client.inf", "[Settings]\r\nCheckLockedFile=,client.dat,\"Клиент шлюза\"\r\n");
    ScratchFolder product("prod");
    ASSERT_TRUE(product.WriteBytes("Client\\client.dat", "data"));
    RecordProduct(product.Path());
    // Share mode 0 keeps other processes from opening the file while the handle lives, which is
    // what makes it count as locked.
    HANDLE held = CreateFileA(product.PathOf("Client\\client.dat").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                              0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    SetupResult r = RunSetup(d.SetupExe(), "-w", "first press Retry\ndefault press Cancel");
    CloseHandle(held);
    EXPECT_EQ(r.exitCode, 1223);
    EXPECT_EQ(r.Boxes(texts::kRunning).size(), 2u) << r.driver.transcriptText;
    EXPECT_NE(FailedRunsLog().find("Checking file = \"client.dat\"\t"), std::string::npos);
}

TEST_F(Startup, LockedFileIsNotCheckedWithoutAnInstalledProduct)
{
    Distribution d;
    WriteSmallProduct(d);
    d.Script("client.inf", "[Settings]\r\nCheckLockedFile=,client.dat,\"Клиент шлюза\"\r\n");
    SetupResult r = RunSetup(d.SetupExe(), "-w", "default press OK");
    EXPECT_TRUE(r.Boxes(texts::kRunning).empty()) << r.driver.transcriptText;
    // Without a recorded product there is no folder to look in, so the check is skipped altogether
    // and leaves no line in the log.
    EXPECT_EQ(FailedRunsLog().find("Checking file"), std::string::npos);
}

TEST_F(Startup, InstalledProductElsewhereAsksMessage112)
{
    Distribution d;
    WriteSmallProduct(d);
    ScratchFolder product("prod");
    // The recorded folder is not the one setup runs from, so the product counts as found but the
    // run is not maintenance.
    RecordProduct(product.Path());
    SetupResult r = RunSetup(d.SetupExe(), "-w", "default press Cancel");
    EXPECT_EQ(r.exitCode, 1223);
    auto boxes = r.Boxes(texts::kFound);
    ASSERT_EQ(boxes.size(), 1u) << r.driver.transcriptText;
    EXPECT_EQ(boxes[0]->text, "Найдена установленная версия продукта Шлюз.\nВы хотите установить Шлюз\n"
                              "в обнаруженную папку в той же самой конфигурации?");
    EXPECT_EQ(boxes[0]->icon, "question");
    EXPECT_EQ(boxes[0]->buttons.size(), 3u);
    std::string log = FailedRunsLog();
    EXPECT_NE(log.find("LoadSettings()::m_bProductFound = 1"), std::string::npos) << log;
    EXPECT_NE(log.find("LoadSettings()::Maintenance = 0"), std::string::npos) << log;
    // Follows from the recorded list, which names setup.inf and core.inf but not client.inf.
    EXPECT_NE(log.find("\"core.inf\" already installed"), std::string::npos) << log;
    EXPECT_NE(log.find("\"client.inf\" not installed"), std::string::npos) << log;
}

TEST_F(Startup, MaintenanceWithoutProductGivesMessage113)
{
    Distribution d;
    WriteSmallProduct(d);
    SetupResult r = RunSetup(d.SetupExe(), "-w -u", "default press OK");
    // SetUp removed the product's registry key, so -u asks for maintenance of a product that
    // cannot be found.
    EXPECT_EQ(r.exitCode, 1223);
    auto boxes = r.Boxes(texts::kNotFound);
    ASSERT_EQ(boxes.size(), 1u) << r.driver.transcriptText;
    EXPECT_EQ(boxes[0]->text, "Программа установки не может найти предыдущей установки продукта Шлюз.");
    EXPECT_EQ(boxes[0]->icon, "error");
}

TEST_F(Startup, RunFromTheProductFolderIsMaintenanceAndLogsToSetupLog)
{
    Distribution d;
    WriteSmallProduct(d);
    d.Text("Setup.log", "earlier run\r\n");
    // Recording the distribution's own folder as the destination makes setup run from the
    // installed product, and that alone turns the run into maintenance, with no -u given.
    RecordProduct(d.Path());
    SetupResult r = RunSetup(d.SetupExe(), "-w", "default press OK");
    EXPECT_EQ(r.exitCode, 1223); // the maintenance wizard is left through its confirmation
    std::string log = ReadAnsiText(d.PathOf("Setup.log"));
    // The earlier text must still be at position 0, so the run appended to Setup.log and did not
    // rewrite it.
    EXPECT_EQ(log.find("earlier run\r\n"), 0u) << log;
    EXPECT_NE(log.find("CSetupApp::InitInstance()::Maintenance = 1"), std::string::npos) << log;
    EXPECT_NE(log.find("LoadSettings()::m_strSourcePath = " + d.Path()), std::string::npos) << log;
    // The recorded source replaces the product folder as the source of a maintenance run.
    EXPECT_NE(log.find("Wizard: maintenance page set"), std::string::npos) << log;
    EXPECT_NE(log.find("ExitCode = 1223"), std::string::npos) << log;
    // A failed run is collected with the failed runs as well.
    EXPECT_NE(FailedRunsLog().find("CSetupApp::InitInstance()::Maintenance = 1"), std::string::npos);
}

TEST_F(Startup, MissingInstructionsFileEndsWith6)
{
    Distribution d;
    WriteSmallProduct(d);
    SetupResult r = RunSetup(d.SetupExe(), "-w -a nothere.ini", "default press OK");
    EXPECT_EQ(r.exitCode, 6);
    // The message repeats the name as it was given, and the run ends with 6 instead of the 1223 of
    // a cancelled one.
    auto boxes = r.Boxes("Cannot open Silent instructions file : nothere.ini");
    EXPECT_EQ(boxes.size(), 1u) << r.driver.transcriptText;
}

} // namespace
} // namespace e2e
