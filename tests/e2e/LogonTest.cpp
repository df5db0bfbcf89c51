// The logon chain as an administrator meets it: setup.exe takes the product's loader out of
// Winlogon's chain before it changes any file, puts the previous GINA back, and asks at the
// start of an interactive run when another security program's GINA is in place. Wine has no
// Winlogon: what shows is the registry, the system folder and the log.
#include "ProductFixture.h"
#include "SetupRun.h"

#include "e2esupport/Registry.h"
#include "e2esupport/TestArguments.h"
#include "e2esupport/TextFiles.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace e2e {
namespace {

const char kWinlogon[] = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon";
const char kIpKov[] = "SOFTWARE\\Morvalen\\IP-Kov";
const char kForeignLogon[] = "Внимание. Обнаружена другая программа защиты. \nВы хотите продолжить?";
const char kWithLogon[] = "setup.inf\r\ncore.inf\r\nlogon.inf\r\n";
const char kWithoutLogon[] = "setup.inf\r\ncore.inf\r\n";
const char kOldLoader[] = "the loader of an earlier installation";

std::string SystemFolder()
{
    char folder[MAX_PATH] = "";
    GetSystemDirectoryA(folder, MAX_PATH);
    return folder;
}
std::string SystemFile(const std::string& name) { return SystemFolder() + "\\" + name; }

std::optional<std::string> Gina() { return ReadRegistryString(HKEY_LOCAL_MACHINE, kWinlogon, "GinaDLL"); }
std::optional<std::string> PrevGina() { return ReadRegistryString(HKEY_LOCAL_MACHINE, kIpKov, "PrevGina"); }

void SetGina(const std::optional<std::string>& name)
{
    if (name) {
        ASSERT_TRUE(WriteRegistryString(HKEY_LOCAL_MACHINE, kWinlogon, "GinaDLL", *name));
    } else {
        HKEY key = nullptr;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kWinlogon, 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
            RegDeleteValueA(key, "GinaDLL");
            RegCloseKey(key);
        }
    }
}
void SetPrevGina(const std::optional<std::string>& name)
{
    if (name)
        ASSERT_TRUE(WriteRegistryString(HKEY_LOCAL_MACHINE, kIpKov, "PrevGina", *name));
    else
        DeleteRegistryTree(HKEY_LOCAL_MACHINE, kIpKov);
}

void PutFile(const std::string& path, const std::string& bytes)
{
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << path;
    DWORD written = 0;
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
}
bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// The main script and its components. Every logon component copies the loader into the system
// folder; `markers` says which carry the chain, `more` adds to the logon component's
// DefaultInstall.NT (say an AddReg that puts the loader in place, as the product's does).
struct LogonProduct {
    bool bInstallMarker = true;
    bool bRemoveMarker = true;
    std::string strMoreInstall;
    std::string strMoreSections;
    bool bSecondLogon = false; // a second component carrying the chain
};

std::string LogonScript(const LogonProduct& p, const std::string& files)
{
    const std::string disks = "[SourceDisksNames]\r\n1=\"Шлюз\",,,\r\n";
    return "[Settings]\r\nTitle=Logon\r\n"
           "[DefaultInstall]\r\nCopyFiles=Logon.Files\r\n[DefaultUninstall]\r\nDelFiles=Logon.Files\r\n"
           "[DefaultInstall.NT]\r\n" +
           std::string(p.bInstallMarker ? "InstallGina=1\r\n" : "") + "CopyFiles=Gina.Files\r\n" + p.strMoreInstall +
           "[DefaultUninstall.NT]\r\n" + (p.bRemoveMarker ? "RemoveGina=1\r\n" : "") +
           "DelFiles=Gina.Files\r\n"
           "[Logon.Files]\r\n" + files + "[Gina.Files]\r\nload_kov.dll\r\n" + p.strMoreSections +
           "[DestinationDirs]\r\nDefaultDestDir=65600\r\nGina.Files=11\r\n" + disks +
           "[SourceDisksFiles]\r\nload_kov.dll=1,Logon\r\nlogon.dat=1,Logon\r\n";
}

void WriteLogonProduct(const Distribution& d, const LogonProduct& p = LogonProduct())
{
    WriteProduct(d);
    // The product's main script again, with the logon component(s) after the others.
    d.Script("setup.inf", "[Settings]\r\nCompanyName=Morvalen\r\nInternalProductName=Gate\r\n"
                          "ProductName=\"Шлюз\"\r\nSubDirectory=Gate\r\n"
                          "[Components]\r\ncore.inf=Core,11\r\nlogon.inf=Logon,0\r\n" +
                              std::string(p.bSecondLogon ? "logon2.inf=Logon2,0\r\n" : "") +
                              "[DefaultInstall]\r\n[DefaultUninstall]\r\n");
    d.Script("logon.inf", LogonScript(p, "logon.dat\r\n"));
    if (p.bSecondLogon)
        d.Script("logon2.inf", LogonScript(p, ""));
    d.Bytes("Logon\\logon.dat", "logon data\r\n");
    std::string loader = BinaryPath("loader");
    auto bytes = ReadFileBytes(loader);
    ASSERT_TRUE(bytes) << "no loader stand-in at " << loader;
    d.Bytes("Logon\\load_kov.dll", *bytes);
}

std::string LoaderBytes() { return ReadFileBytes(BinaryPath("loader")).value_or("<no stand-in>"); }

class LogonBase : public InstallBase {
protected:
    void SetUp() override
    {
        InstallBase::SetUp();
        m_gina = Gina();
        m_prev = PrevGina();
        Clean();
    }
    void TearDown() override
    {
        Clean();
        SetGina(m_gina);
        SetPrevGina(m_prev);
        WriteRegistryString(HKEY_CURRENT_USER, "Software\\Wine", "Version", "win7");
        InstallBase::TearDown();
    }
    // Each case is a product of its own: no record of the one before, none of its loader files.
    void Clean()
    {
        DeleteRegistryTree(HKEY_LOCAL_MACHINE, kProductKey);
        for (const char* name : {"load_kov.dll", "load-kov.dll", "othergina.dll", "load_kov.dll.backup"})
            DeleteFileA(SystemFile(name).c_str());
    }
    // A silent first installation from `d` into m_destination.
    SetupResult InstallFrom(const Distribution& d, const std::string& instructions,
                            const std::string& script = kAnswerAll)
    {
        d.Text("silent.ini", instructions);
        return RunSetup(d.SetupExe(), "-w -d " + Quote(m_destination) + " -a " + Quote(d.PathOf("silent.ini")),
                        script);
    }
    // A silent maintenance run of the setup copy in the product folder.
    SetupResult MaintainFrom(const Distribution& d, const std::string& instructions)
    {
        d.Text("maintain.ini", instructions);
        return RunSetup(Product("Setup.exe"), "-w -a " + Quote(d.PathOf("maintain.ini")), kAnswerAll);
    }

    std::optional<std::string> m_gina;
    std::optional<std::string> m_prev;
};

class LogonChain : public LogonBase {};

// A silent first installation of a product whose component carries the chain, from each state
// the chain can be in before it. The component only copies the loader here: what the registry
// shows afterwards is what setup.exe itself made of it.
TEST_F(LogonChain, InstallationTakesTheLoaderOutOfTheChainFirst)
{
    struct Case {
        const char* name;
        const char* version;
        std::optional<std::string> gina, prev;
        bool otherGinaPresent;
        bool oldLoaderPresent;
        std::optional<std::string> ginaAfter;
        const char* logged;
    } cases[] = {
        {"the loader before another GINA", "win7", std::string("load_kov.dll"), std::string("othergina.dll"), true,
         true, std::string("othergina.dll"),
         "RemoveGina\r\n"
         "  PrevGina = \"othergina.dll\"\r\n"
         "  GinaDLL  = \"load_kov.dll\"\r\n"
         "  Gina remove operation succeed, regkeys after processing:\r\n"
         "  PrevGina = (none)\r\n"
         "  GinaDLL  = \"othergina.dll\"\r\n"},
        {"the loader's other name before the system's GINA on XP", "winxp", std::string("LOAD-KOV.DLL"),
         std::string("msgina.dll"), false, false, std::nullopt, "  Restore FUS\r\n"},
        {"the same on Windows 2000", "win2k", std::string("LOAD-KOV.DLL"), std::string("msgina.dll"), false, false,
         std::string("msgina.dll"), "  GinaDLL  = \"msgina.dll\"\r\n"},
        {"another program's GINA stays", "win7", std::string("othergina.dll"), std::string("msgina.dll"), true, true,
         std::string("othergina.dll"), "  PrevGina = (none)\r\n  GinaDLL  = \"othergina.dll\"\r\n"},
        {"a previous GINA whose file is missing", "win7", std::string("load_kov.dll"), std::string("othergina.dll"),
         false, true, std::nullopt,
         "  Warning : gina \"othergina.dll\" not exist!\r\n  assign default value - \"msgina.dll\".\r\n"
         "  Restore FUS\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DeleteFailedRunsLog();
        ASSERT_TRUE(WriteRegistryString(HKEY_CURRENT_USER, "Software\\Wine", "Version", c.version));
        m_destination = m_target.PathOf(std::string("Gate ") + c.version + " " + std::to_string(&c - cases));
        Distribution d;
        WriteLogonProduct(d);
        SetGina(c.gina);
        SetPrevGina(c.prev);
        if (c.otherGinaPresent)
            PutFile(SystemFile("othergina.dll"), "another GINA");
        if (c.oldLoaderPresent)
            PutFile(SystemFile("load_kov.dll"), kOldLoader);
        PutFile(SystemFile("load-kov.dll"), kOldLoader);

        SetupResult r = InstallFrom(d, Instructions(4, kWithLogon));
        ASSERT_EQ(r.exitCode, 0) << r.driver.transcriptText << FailedRunsLog();
        std::string log = ReadAnsiText(Product("Setup.log"));

        EXPECT_EQ(Gina(), c.ginaAfter) << log;
        EXPECT_FALSE(PrevGina()) << log;
        EXPECT_NE(log.find(c.logged), std::string::npos) << log;
        // The old loader files went before the copy; the new loader came with the files.
        EXPECT_NE(log.find("  Deleting GINA - " + SystemFile("load_kov.dll") + "\r\n   result - " +
                           (c.oldLoaderPresent ? "1" : "0") + "\r\n"),
                  std::string::npos)
            << log;
        EXPECT_NE(log.find("  Deleting GINA - " + SystemFile("load-kov.dll") + "\r\n   result - 1\r\n"),
                  std::string::npos)
            << log;
        EXPECT_LT(log.find("RemoveGina\r\n"), log.find("DoFilesInstallation")) << log;
        EXPECT_GT(log.find("RemoveGina\r\n"), log.find("PrepareInstallation")) << log;
        EXPECT_EQ(FileOrMissing(SystemFile("load_kov.dll")), LoaderBytes());
        EXPECT_FALSE(Exists(SystemFile("load-kov.dll")));
        EXPECT_FALSE(Exists(SystemFile("load_kov.dll.backup")));
        Clean();
    }
}

// What the product's own registry section then does: the new loader goes in front of what was
// left in place, so the chain ends up with one loader, never with the loader behind itself.
TEST_F(LogonChain, TheComponentsRegistryPutsTheNewLoaderInPlaceAfterwards)
{
    LogonProduct p;
    p.strMoreInstall = "AddReg=Gina.Reg\r\n";
    p.strMoreSections = "[Gina.Reg]\r\nHKLM,\"" + std::string(kIpKov) + "\",\"PrevGina\",,\"msgina.dll\"\r\n"
                        "HKLM,\"" + kWinlogon + "\",\"GinaDLL\",,\"load_kov.dll\"\r\n";
    WriteLogonProduct(m_dist, p);
    SetGina(std::string("load-kov.dll"));
    SetPrevGina(std::string("msgina.dll"));
    SetupResult r = InstallFirst(Instructions(4, kWithLogon));
    ASSERT_EQ(r.exitCode, 0) << r.driver.transcriptText << FailedRunsLog();
    EXPECT_EQ(Gina(), std::string("load_kov.dll"));
    EXPECT_EQ(PrevGina(), std::string("msgina.dll"));
    std::string log = ReadAnsiText(Product("Setup.log"));
    EXPECT_NE(log.find("  GinaDLL  = \"load-kov.dll\"\r\n  Restore FUS\r\n"), std::string::npos) << log;
}

// Nothing to do with the chain: a component without the marker, one that is not installed or
// removed in this run, and Windows 9x, which has no GINA, leave the chain alone.
TEST_F(LogonChain, WithoutAComponentThatCarriesItTheChainIsLeftAlone)
{
    struct Case {
        const char* name;
        const char* version;
        bool marker;
        const char* components;
    } cases[] = {
        {"no marker", "win7", false, kWithLogon},
        {"the marked component is not installed", "win7", true, kWithoutLogon},
        {"Windows 98", "win98", true, kWithLogon},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(WriteRegistryString(HKEY_CURRENT_USER, "Software\\Wine", "Version", c.version));
        m_destination = m_target.PathOf(std::string("Gate ") + std::to_string(&c - cases));
        Distribution d;
        LogonProduct p;
        p.bInstallMarker = c.marker;
        WriteLogonProduct(d, p);
        SetGina(std::string("load_kov.dll"));
        SetPrevGina(std::string("othergina.dll"));
        PutFile(SystemFile("load-kov.dll"), kOldLoader);
        SetupResult r = InstallFrom(d, Instructions(4, c.components));
        ASSERT_EQ(r.exitCode, 0) << r.driver.transcriptText << FailedRunsLog();
        std::string log = ReadAnsiText(Product("Setup.log"));
        EXPECT_EQ(log.find("RemoveGina"), std::string::npos) << log;
        EXPECT_EQ(Gina(), std::string("load_kov.dll"));
        EXPECT_EQ(PrevGina(), std::string("othergina.dll"));
        EXPECT_EQ(FileOrMissing(SystemFile("load-kov.dll")), kOldLoader);
        Clean();
    }
}

// Removing the component that carries the chain (alone, or with the whole product) takes the
// loader out and puts the previous GINA back.
TEST_F(LogonChain, RemovalPutsThePreviousGinaBack)
{
    struct Case {
        const char* name;
        int setupType;
        const char* components;
    } cases[] = {
        {"add/remove", 16, kWithoutLogon},
        {"remove all", 64, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_destination = m_target.PathOf(std::string("Gate ") + std::to_string(c.setupType));
        Distribution d;
        WriteLogonProduct(d);
        SetGina(std::nullopt);
        SetPrevGina(std::nullopt);
        ASSERT_EQ(InstallFrom(d, Instructions(4, kWithLogon)).exitCode, 0) << FailedRunsLog();
        ASSERT_EQ(FileOrMissing(SystemFile("load_kov.dll")), LoaderBytes());
        // What the product's logon module does once it is installed.
        PutFile(SystemFile("othergina.dll"), "another GINA");
        SetGina(std::string("load_kov.dll"));
        SetPrevGina(std::string("othergina.dll"));

        SetupResult r = MaintainFrom(d, Instructions(c.setupType, c.components));
        ASSERT_EQ(r.exitCode, 0) << r.driver.transcriptText << FailedRunsLog();
        EXPECT_EQ(Gina(), std::string("othergina.dll"));
        EXPECT_FALSE(PrevGina());
        EXPECT_FALSE(Exists(SystemFile("load_kov.dll")));
        EXPECT_FALSE(Exists(SystemFile("load_kov.dll.backup")));
        Clean();
    }
}

class LogonRollback : public LogonBase {};

// A run that fails after the chain was taken apart puts GinaDLL, PrevGina and the loader file
// back as they were: Winlogon must find what GinaDLL names.
TEST_F(LogonRollback, AFailedRunPutsTheChainBackAsItWas)
{
    struct Case {
        const char* name;
        const char* version;
        std::optional<std::string> gina, prev;
    } cases[] = {
        {"the loader before another GINA", "win7", std::string("load_kov.dll"), std::string("othergina.dll")},
        // XP restores the system's GINA by deleting GinaDLL: the rollback makes it again.
        {"the loader before the system's GINA on XP", "winxp", std::string("load_kov.dll"), std::string("msgina.dll")},
        {"no GinaDLL, an empty PrevGina", "win7", std::nullopt, std::string("")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DeleteFailedRunsLog();
        ASSERT_TRUE(WriteRegistryString(HKEY_CURRENT_USER, "Software\\Wine", "Version", c.version));
        m_destination = m_target.PathOf(std::string("Gate ") + std::to_string(&c - cases));
        Distribution d;
        WriteLogonProduct(d);
        DeleteFileA(d.PathOf("Logon\\logon.dat").c_str()); // the commit fails on it
        SetGina(c.gina);
        SetPrevGina(c.prev);
        PutFile(SystemFile("othergina.dll"), "another GINA");
        PutFile(SystemFile("load_kov.dll"), kOldLoader);

        SetupResult r = InstallFrom(d, Instructions(4, kWithLogon), "default press No");
        EXPECT_EQ(r.exitCode, 2) << r.driver.transcriptText;
        std::string log = FailedRunsLog();
        ASSERT_NE(log.find("RemoveGina\r\n"), std::string::npos) << log;
        EXPECT_NE(log.find("Restored GinaDLL as it was before the run"), std::string::npos) << log;
        EXPECT_EQ(Gina(), c.gina);
        EXPECT_EQ(PrevGina(), c.prev);
        EXPECT_EQ(FileOrMissing(SystemFile("load_kov.dll")), kOldLoader);
        EXPECT_FALSE(Exists(SystemFile("load_kov.dll.backup")));
        Clean();
    }
}

class LogonStartup : public LogonBase {};

// An interactive run asks once for each component that would put the loader in front of
// another program's GINA; any answer but Yes ends the run before the wizard.
TEST_F(LogonStartup, AnotherProgramsGinaIsAskedAboutAndNoEndsTheRun)
{
    struct Case {
        const char* name;
        std::optional<std::string> gina, prev;
        bool secondLogon;
        const char* script;
        const char* arguments;
        size_t questions;
        bool goesOn;
    } cases[] = {
        {"No ends the run", std::string("othergina.dll"), std::nullopt, false, "default press No", "-w", 1, false},
        {"Yes goes on", std::string("othergina.dll"), std::nullopt, false, "match \"Внимание. Обнаружена другая\" "
         "press Yes\ndefault press OK", "-w", 1, true},
        {"asked for each component", std::string("othergina.dll"), std::nullopt, true, "match \"Внимание. "
         "Обнаружена другая\" press Yes\ndefault press OK", "-w", 2, true},
        {"No to the second ends the run", std::string("othergina.dll"), std::nullopt, true, "first press Yes\n"
         "default press No", "-w", 2, false},
        {"a recorded previous GINA is the product's own chain", std::string("othergina.dll"),
         std::string("msgina.dll"), false, "default press OK", "-w", 0, true},
        {"the loader in place", std::string("LOAD_KOV.DLL"), std::nullopt, false, "default press OK", "-w", 0, true},
        {"the system's GINA", std::nullopt, std::nullopt, false, "default press OK", "-w", 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DeleteFailedRunsLog();
        Distribution d;
        LogonProduct p;
        p.bSecondLogon = c.secondLogon;
        WriteLogonProduct(d, p);
        SetGina(c.gina);
        SetPrevGina(c.prev);
        SetupResult r = RunSetup(d.SetupExe(), c.arguments, c.script);
        EXPECT_EQ(r.exitCode, 1223);
        auto boxes = r.Boxes("Обнаружена другая программа защиты");
        ASSERT_EQ(boxes.size(), c.questions) << r.driver.transcriptText;
        for (const TranscriptBox* box : boxes) {
            EXPECT_EQ(box->text, kForeignLogon);
            EXPECT_EQ(DescribeButtons(*box).find("6:"), 0u) << DescribeButtons(*box);
        }
        std::string log = FailedRunsLog();
        EXPECT_EQ(log.find("Starting Interactive Setup") != std::string::npos, c.goesOn) << log;
        if (!c.goesOn) {
            EXPECT_TRUE(r.Boxes("WIZARD failed").empty()) << r.driver.transcriptText;
        }
        // Nothing of the chain changes at start.
        EXPECT_EQ(Gina(), c.gina);
        EXPECT_EQ(PrevGina(), c.prev);
    }
}

// A silent run never asks: the installation goes on and leaves another program's GINA in place.
TEST_F(LogonStartup, ASilentRunNeverAsks)
{
    WriteLogonProduct(m_dist);
    SetGina(std::string("othergina.dll"));
    PutFile(SystemFile("othergina.dll"), "another GINA");
    SetupResult r = InstallFirst(Instructions(4, kWithLogon), "default press No");
    ASSERT_EQ(r.exitCode, 0) << r.driver.transcriptText << FailedRunsLog();
    EXPECT_TRUE(r.driver.transcript.boxes.empty()) << r.driver.transcriptText;
    EXPECT_EQ(Gina(), std::string("othergina.dll"));
}

} // namespace
} // namespace e2e
