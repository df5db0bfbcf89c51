// The product's own modules started with their install and uninstall switches by the real
// setup.exe, a failing or missing module that fails the run and what its rollback takes back,
// and the add-on files copied beside the distribution and started.
#include "ProductFixture.h"
#include "SetupRun.h"

#include "e2esupport/Registry.h"
#include "e2esupport/TestArguments.h"
#include "e2esupport/TextFiles.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace e2e {
namespace {

// The box with the installation-error text gets OK and other boxes get No. Tests use this script
// for runs that are expected to fail, where kAnswerAll serves the successful installations.
const char kFailedAnswers[] = "match \"В ходе инсталляции возникла ошибка.\" press OK\ndefault press No";
const char kRunOnceKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce";

std::string WindowsFile(const std::string& name)
{
    char folder[MAX_PATH] = "";
    GetWindowsDirectoryA(folder, MAX_PATH);
    return std::string(folder) + "\\" + name;
}

struct Call {
    std::string commandLine;
    std::string folder; // the current folder it ran in
};

// What the stand-ins recorded, in the order they ran.
std::vector<Call> Calls()
{
    std::vector<Call> calls;
    // Without a log the list is empty. AMissingModuleFailsTheRun relies on this to see that
    // nothing was started.
    auto bytes = ReadFileBytes(WindowsFile("modulestandin.log"));
    if (!bytes)
        return calls;
    std::istringstream in(*bytes);
    std::string line;
    // The bytes are read raw and getline cuts at the line feed, so the carriage return is still at
    // the end of the line and has to be taken off before the folder is compared.
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // The last bar separates the two fields, because a Windows path cannot contain one while a
        // command line can. A line such as "C:\p\a.exe" /i|C:\p gives the quoted program with its
        // switch, and then C:\p. Without a bar, substr(0, npos) keeps the whole line and the
        // folder is empty.
        size_t bar = line.rfind('|');
        calls.push_back({line.substr(0, bar), bar == std::string::npos ? "" : line.substr(bar + 1)});
    }
    return calls;
}

std::vector<std::string> CommandLines()
{
    std::vector<std::string> lines;
    for (const Call& call : Calls())
        lines.push_back(call.commandLine);
    return lines;
}

std::string Describe(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

// Every value of RunOnce whose text is `command`.
int RunOnceEntries(const std::string& command)
{
    // A RunOnce key that is absent or cannot be opened counts as no entries.
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kRunOnceKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return 0;
    int count = 0;
    for (DWORD i = 0;; ++i) {
        char name[256];
        // RegEnumValueA overwrites both sizes with the lengths it found, so they are set anew for
        // each value. The data size leaves out one byte of the buffer for the terminator written
        // below.
        DWORD nameSize = sizeof name;
        BYTE data[1024];
        DWORD dataSize = sizeof data - 1;
        DWORD type = 0;
        if (RegEnumValueA(key, i, name, &nameSize, nullptr, &type, data, &dataSize) != ERROR_SUCCESS)
            break;
        // Registry text need not be stored with a terminating zero. dataSize is at most 1023 here,
        // so the index stays inside the buffer. A zero that was stored does no harm, since the
        // comparison stops at the first one.
        data[dataSize] = 0;
        if (type == REG_SZ && command == reinterpret_cast<char*>(data))
            ++count;
    }
    RegCloseKey(key);
    return count;
}

class ModuleProduct : public InstallBase {
protected:
    void SetUp() override
    {
        InstallBase::SetUp();
        m_strStandIn = BinaryPath("modulestandin");
        // A fatal failure in SetUp makes GoogleTest skip the test body, but TearDown still runs.
        ASSERT_FALSE(m_strStandIn.empty()) << "pass --modulestandin=<path of modulestandin.exe>";
        // The log outlives a run that was broken off, and calls left in it would be counted as
        // this test's own.
        DeleteFileA(WindowsFile("modulestandin.log").c_str());
    }
    void TearDown() override
    {
        for (const char* name : {"modulestandin.log", "haldenln.exe.exit", "KestrelSrv.exe.exit", "addon1.exe.exit"})
            DeleteFileA(WindowsFile(name).c_str());
        InstallBase::TearDown();
    }

    // The product with the client carrying `programs` (stand-ins, in its folder) and `sections`.
    void WriteModuleProduct(const std::vector<std::string>& programs, const std::string& sections)
    {
        WriteProduct(m_dist);
        // The two lists grow together, because a file needs a line in the copy section and one in
        // [SourceDisksFiles]. For haldenln.exe these are "haldenln.exe" and
        // "haldenln.exe=1,Client".
        std::string list = "client.dat\r\n", disks = "client.dat=1,Client\r\n";
        for (const std::string& program : programs) {
            list += program + "\r\n";
            disks += program + "=1,Client\r\n";
            ASSERT_TRUE(CopyFileA(m_strStandIn.c_str(), m_dist.PathOf("Client\\" + program).c_str(), FALSE))
                << m_strStandIn;
        }
        // `sections` follows directly on the last [SourceDisksFiles] line, so it must begin with a
        // section header of its own, or its lines would count as source files.
        m_dist.Script("client.inf", "[Settings]\r\nTitle=Client\r\nInstallDefault=1,0,1\r\n"
                                    "[DefaultInstall]\r\nCopyFiles=Client.Files\r\n"
                                    "[DefaultUninstall]\r\nDelFiles=Client.Files\r\n"
                                    "[Client.Files]\r\n" +
                                        list +
                                        "[DestinationDirs]\r\nDefaultDestDir=65600\r\n"
                                        "[SourceDisksNames]\r\n1=\"Клиент\",,,\r\n[SourceDisksFiles]\r\n" +
                                        disks + sections);
    }

    static void ChooseExitCode(const std::string& program, int code)
    {
        std::string text = std::to_string(code);
        // The file is named after the program, as in haldenln.exe.exit, and holds the bare decimal
        // digits with no line end. CREATE_ALWAYS replaces a code chosen earlier.
        HANDLE file = CreateFileA(WindowsFile(program + ".exit").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        DWORD written = 0;
        WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
        CloseHandle(file);
    }

    std::string Command(const std::string& program, const std::string& switchText) const
    {
        return "\"" + Product("Client\\" + program) + "\"" + switchText;
    }

    std::string m_strStandIn;
};

// The program is the first field and the tag the fifth, after four commas. The modules run in the
// order of these lines, whatever their keys.
const char kTwoModules[] = "[ExecuteModule]\r\nLogon=haldenln.exe,,,,HALDENLN\r\n"
                           "Base=KestrelSrv.exe,,,,KESTRELSRV\r\n"
                           // Tags are compared with case; an unknown or empty one is passed over.
                           "Other=haldenln.exe,,,,haldenln\r\nNone=haldenln.exe\r\n";

class Modules : public ModuleProduct {};

TEST_F(Modules, InstallAndRemovalRunTheirSwitchesWithTheComponentsFolder)
{
    WriteModuleProduct({"haldenln.exe", "KestrelSrv.exe"}, kTwoModules);
    SetupResult r = InstallFirst(Instructions(1), kAnswerAll, " -r");
    ASSERT_EQ(r.exitCode, 0) << r.driver.transcriptText << FailedRunsLog();
    // The tag decides the switch: HALDENLN is installed with "/i" and KESTRELSRV with
    // "-regserver".
    const std::vector<std::string> installed = {Command("haldenln.exe", " /i"),
                                                Command("KestrelSrv.exe", " -regserver")};
    // Comparing the whole list also shows that the entries with the lower-case tag and with no tag
    // started nothing, although they name a program that is there.
    ASSERT_EQ(CommandLines(), installed) << Describe(CommandLines());

    std::string log = ReadAnsiText(Product("Setup.log"));
    // The searched texts span line breaks, so the exit code has to stand directly below its
    // command.
    const size_t label = log.find("Installing logon\r\n");
    const size_t run = log.find("Run " + installed[0] + "\r\nExit code 0\r\n");
    const size_t executing = log.find("Executing " + installed[1] + "\r\nExit code 0\r\n");
    ASSERT_NE(label, std::string::npos) << log;
    ASSERT_NE(run, std::string::npos) << log;
    ASSERT_NE(executing, std::string::npos) << log;
    // If this line were missing, find would return npos, the largest value, and the comparison
    // would fail as well.
    EXPECT_LT(log.find("Removing devices end"), label);
    EXPECT_LT(label, run);
    EXPECT_LT(run, executing);
    // RunOnce is for a registration that failed, so a successful one must leave no entry there.
    EXPECT_EQ(RunOnceEntries(installed[1]), 0);

    // The log is cleared between the runs so that the calls of the removal are compared on their
    // own.
    DeleteFileA(WindowsFile("modulestandin.log").c_str());
    r = Maintain(Instructions(64), "default press No", " -r");
    ASSERT_EQ(r.exitCode, 0) << r.driver.transcriptText << FailedRunsLog();
    // The removal goes through the modules in the same order as the installation, not in reverse.
    const std::vector<std::string> removed = {Command("haldenln.exe", " /u"),
                                              Command("KestrelSrv.exe", " -unregserver")};
    EXPECT_EQ(CommandLines(), removed) << Describe(CommandLines());
    EXPECT_EQ(FileOrMissing(Product("Client\\haldenln.exe")), "<missing>");
}

// The failure of a later module takes back the registration an earlier one made, while its
// program is still there, and the run's files go.
TEST_F(Modules, AFailingModuleFailsTheRunWithItsExitCodeAndIsRolledBack)
{
    // The order is the reverse of kTwoModules: KestrelSrv.exe must already be registered when
    // haldenln.exe fails, or there would be nothing to take back.
    WriteModuleProduct({"haldenln.exe", "KestrelSrv.exe"},
                       "[ExecuteModule]\r\nBase=KestrelSrv.exe,,,,KESTRELSRV\r\nLogon=haldenln.exe,,,,HALDENLN\r\n"
                       "[ADD_ON_FILES]\r\nNotes=notes.txt\r\n");
    m_dist.Bytes("notes.txt", "add-on notes\r\n");
    ChooseExitCode("haldenln.exe", 1234);
    SetupResult r = InstallFirst(Instructions(1), kFailedAnswers, " -r");
    // The module's exit code becomes that of setup itself.
    EXPECT_EQ(r.exitCode, 1234) << r.driver.transcriptText << FailedRunsLog();
    // haldenln.exe gets no "/u", since its own "/i" failed. Only the module that had succeeded is
    // undone.
    const std::vector<std::string> expected = {Command("KestrelSrv.exe", " -regserver"), Command("haldenln.exe", " /i"),
                                               Command("KestrelSrv.exe", " -unregserver")};
    EXPECT_EQ(CommandLines(), expected) << Describe(CommandLines());
    EXPECT_EQ(FileOrMissing(Product("Client\\haldenln.exe")), "<missing>");
    EXPECT_EQ(FileOrMissing(Product("Client\\KestrelSrv.exe")), "<missing>");
    EXPECT_EQ(FileOrMissing(Product("Client\\notes.txt")), "<missing>");
    EXPECT_EQ(RecordValue("InstalledComponents"), "<missing>");
}

// lognest.exe and its library are installed into the Windows folder by the component's file
// lists and run from there (the folder is short); the removal deletes them after "/u".
TEST_F(Modules, TheLogonCompanionRunsFromTheWindowsFolderAndGoesWithItsRemoval)
{
    // The script is written out here because WriteModuleProduct sends all its files to one folder,
    // while this component needs a second copy section with the Windows folder, 10, as its
    // destination.
    WriteProduct(m_dist);
    ASSERT_TRUE(CopyFileA(m_strStandIn.c_str(), m_dist.PathOf("Client\\lognest.exe").c_str(), FALSE));
    m_dist.Bytes("Client\\lognestlib.dll", "library\r\n");
    m_dist.Script("client.inf", "[Settings]\r\nTitle=Client\r\nInstallDefault=1,0,1\r\n"
                                "[DefaultInstall]\r\nCopyFiles=Client.Files,Windows.Files\r\n"
                                "[DefaultUninstall]\r\nDelFiles=Client.Files\r\n"
                                "[Client.Files]\r\nclient.dat\r\n[Windows.Files]\r\nlognest.exe\r\nlognestlib.dll\r\n"
                                "[DestinationDirs]\r\nDefaultDestDir=65600\r\nWindows.Files=10\r\n"
                                "[SourceDisksNames]\r\n1=\"Клиент\",,,\r\n[SourceDisksFiles]\r\nclient.dat=1,Client\r\n"
                                "lognest.exe=1,Client\r\nlognestlib.dll=1,Client\r\n"
                                "[ExecuteModule]\r\nNest=lognest.exe,,,,LOGNEST\r\n");
    SetupResult r = InstallFirst(Instructions(1), kAnswerAll, " -r");
    ASSERT_EQ(r.exitCode, 0) << r.driver.transcriptText << FailedRunsLog();
    const std::string program = WindowsFile("lognest.exe");
    // Two spaces stand between the program and its switch, unlike the one that Command gives for
    // the other modules, and the comparison is exact.
    const std::string install = "\"" + program + "\"  /i";
    ASSERT_EQ(CommandLines(), std::vector<std::string>{install}) << Describe(CommandLines());
    const std::string log = ReadAnsiText(Product("Setup.log"));
    EXPECT_NE(log.find("Run " + install + "\r\nExit code 0\r\n"), std::string::npos) << log;

    DeleteFileA(WindowsFile("modulestandin.log").c_str());
    r = Maintain(Instructions(64), "default press No", " -r");
    ASSERT_EQ(r.exitCode, 0) << r.driver.transcriptText << FailedRunsLog();
    EXPECT_EQ(CommandLines(), std::vector<std::string>{"\"" + program + "\"  /u"}) << Describe(CommandLines());
    EXPECT_EQ(FileOrMissing(program), "<missing>");
    EXPECT_EQ(FileOrMissing(WindowsFile("lognestlib.dll")), "<missing>");
}

TEST_F(Modules, AMissingModuleFailsTheRun)
{
    // haldenln.exe is listed as a module but is not among the programs, so it is never shipped.
    // Setup ends with the Windows error for a missing file as its exit code, and the component's
    // other files are gone too.
    WriteModuleProduct({"KestrelSrv.exe"}, "[ExecuteModule]\r\nLogon=haldenln.exe,,,,HALDENLN\r\n");
    SetupResult r = InstallFirst(Instructions(1), kFailedAnswers, " -r");
    EXPECT_EQ(r.exitCode, static_cast<int>(ERROR_FILE_NOT_FOUND)) << r.driver.transcriptText << FailedRunsLog();
    EXPECT_TRUE(CommandLines().empty()) << Describe(CommandLines());
    EXPECT_EQ(FileOrMissing(Product("Client\\KestrelSrv.exe")), "<missing>");
}

// KestrelSrv.exe that cannot register now is left to the next start; the run goes on. A failed
// uninstall switch fails the removal, and the module unregistered before it is registered again.
TEST_F(Modules, AFailedDatabaseRegistrationIsLeftToRunOnceAndAFailedRemovalRegistersAgain)
{
    WriteModuleProduct({"haldenln.exe", "KestrelSrv.exe"},
                       "[ExecuteModule]\r\nBase=KestrelSrv.exe,,,,KESTRELSRV\r\nLogon=haldenln.exe,,,,HALDENLN\r\n");
    ChooseExitCode("KestrelSrv.exe", 7);
    SetupResult r = InstallFirst(Instructions(1), kAnswerAll, " -r");
    ASSERT_EQ(r.exitCode, 0) << r.driver.transcriptText << FailedRunsLog();
    const std::string command = Command("KestrelSrv.exe", " -regserver");
    // Exactly one entry may hold the command, and its text is the same command line that failed
    // during the run.
    EXPECT_EQ(RunOnceEntries(command), 1);
    const std::string log = ReadAnsiText(Product("Setup.log"));
    EXPECT_NE(log.find("Executing " + command + "\r\nExit code 7\r\n"), std::string::npos) << log;

    DeleteFileA(WindowsFile("modulestandin.log").c_str());
    // Without its ".exit" file KestrelSrv.exe succeeds again, so the removal gets past it and
    // fails at haldenln.exe with 9.
    DeleteFileA(WindowsFile("KestrelSrv.exe.exit").c_str());
    ChooseExitCode("haldenln.exe", 9);
    r = Maintain(Instructions(64), kFailedAnswers, " -r");
    EXPECT_EQ(r.exitCode, 9) << r.driver.transcriptText << FailedRunsLog();
    // The first two calls are the removal and the third is its rollback, which registers
    // KestrelSrv.exe with the same command as the installation.
    const std::vector<std::string> expected = {Command("KestrelSrv.exe", " -unregserver"),
                                               Command("haldenln.exe", " /u"), command};
    EXPECT_EQ(CommandLines(), expected) << Describe(CommandLines());
    // After the failed removal both the program and the record of the installed components must
    // still be there.
    EXPECT_NE(FileOrMissing(Product("Client\\KestrelSrv.exe")), "<missing>");
    EXPECT_NE(RecordValue("InstalledComponents"), "<missing>");
}

class AddOnFiles : public ModuleProduct {};

TEST_F(AddOnFiles, AreCopiedAndStartedInTheComponentsFolderAndAMissingOneIsLogged)
{
    // The files are looked for beside the distribution, not in its Client folder. The pattern
    // addon*.exe finds addon1.exe, and the ",1" has it started. notes.txt has no such field and is
    // only copied, and the entry with an empty name is passed over.
    WriteModuleProduct({}, "[ADD_ON_FILES]\r\nReader=addon*.exe,1\r\nNotes=notes.txt\r\nAbsent=absent.dat,1\r\n"
                           "Empty=,1\r\n");
    ASSERT_TRUE(CopyFileA(m_strStandIn.c_str(), m_dist.PathOf("addon1.exe").c_str(), FALSE));
    m_dist.Bytes("notes.txt", "add-on notes\r\n");
    SetupResult r = InstallFirst(Instructions(1), kAnswerAll, " -r");
    ASSERT_EQ(r.exitCode, 0) << r.driver.transcriptText << FailedRunsLog();
    EXPECT_EQ(FileOrMissing(Product("Client\\notes.txt")), "add-on notes\r\n");
    EXPECT_EQ(FileOrMissing(Product("Client\\addon1.exe")), FileOrMissing(m_strStandIn));
    const std::vector<Call> calls = Calls();
    // One call in all: neither the copied notes.txt nor the absent file led to another start.
    ASSERT_EQ(calls.size(), 1u) << Describe(CommandLines());
    EXPECT_EQ(calls[0].commandLine, "\"" + Product("Client\\addon1.exe") + "\"");
    // The current folder is recorded without a closing backslash, while the "dest" line of the log
    // has one.
    EXPECT_EQ(calls[0].folder, Product("Client"));

    const std::string log = ReadAnsiText(Product("Setup.log"));
    const size_t begin = log.find("\r\nAddOnFiles, begin\r\n source = ");
    // The searches below start from `begin`, so text from an earlier part of the log cannot
    // satisfy them.
    ASSERT_NE(begin, std::string::npos) << log;
    EXPECT_NE(log.find(" dest = " + Product("Client") + "\\\r\n", begin), std::string::npos) << log;
    EXPECT_NE(log.find("\r\nLaunch file - ok: " + Product("Client\\addon1.exe"), begin), std::string::npos) << log;
    // The name has to come after the message. If the message is missing, the inner find gives
    // npos, the outer search starts past the end, and the check fails.
    EXPECT_NE(log.find("absent.dat", log.find("\r\nFile not found - failed: ", begin)), std::string::npos) << log;
    EXPECT_NE(log.find("\r\nAddOnFiles, end\r\n", begin), std::string::npos) << log;
    // The add-on files come after the commit of the file operations.
    EXPECT_LT(log.find("Commiting all operations"), begin);
}

} // namespace
} // namespace e2e
