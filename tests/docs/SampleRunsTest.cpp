// The guides' runs, made as the guides show them: the sample product installed, changed,
// reinstalled and removed with its own instructions files; the failed run whose log the
// administrator's reference reads line by line; the two-component product written from the
// authoring guide.
#include "Distributions.h"
#include "GuideText.h"
#include "SetupRun.h"

#include "e2esupport/Registry.h"
#include "e2esupport/TestArguments.h"
#include "e2esupport/ScratchFolder.h"
#include "e2esupport/TextFiles.h"
#include "e2esupport/WindowsPath.h"

#include <windows.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <algorithm>

namespace docs {
namespace {

using e2e::JoinPath;
using e2e::RunSetup;
using e2e::SetupResult;

const char kDistribution[] = "C:\\Distribution";
const char kProductKey[] = "Software\\Morvalen\\Setup\\Products\\Morvalen-Gate";
// Every file a component of the sample installs, as the distribution holds it.
const char* const kSampleFiles[] = {"readme.txt",         "license.txt",          "Core\\gate.cfg",
                                    "Core\\gate.dat",     "Core\\gatesvc.exe",    "Core\\KestrelSrv.exe",
                                    "Client\\client.cfg", "Client\\gategrid.ocx", "Docs\\Manual\\manual.txt"};
const char* const kSampleScripts[] = {"setup.inf", "core.inf", "client.inf", "docs.inf", "manual.inf", "logon.inf"};

std::string Bytes(const std::string& path) { return e2e::ReadFileBytes(path).value_or("<missing>"); }

std::string Record(const char* value)
{
    return e2e::ReadRegistryString(HKEY_LOCAL_MACHINE, kProductKey, value).value_or("<missing>");
}

std::string ShellFolder(int csidl)
{
    char folder[MAX_PATH] = "";
    EXPECT_EQ(SHGetFolderPathA(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, folder), S_OK) << csidl;
    return folder;
}

std::string ProgramsGroup(const std::string& link)
{
    return JoinPath(ShellFolder(CSIDL_PROGRAMS), e2e::Utf8ToCp1251("Морвален Шлюз") + "\\" + link);
}

std::string Desktop(const std::string& link) { return JoinPath(ShellFolder(CSIDL_DESKTOPDIRECTORY), link); }

bool MakeSample(const std::string& distribution)
{
    return MakeDistribution(JoinPath(SourceRoot(), "sample"), distribution) && AddSamplePrograms(distribution);
}

// A run of the unattended form: nothing may be shown.
SetupResult Unattended(const std::string& setupExe, const std::string& arguments, const std::string& folder)
{
    SetupResult r = RunSetup(setupExe, arguments, "default press OK", folder, 300);
    EXPECT_TRUE(r.driver.transcript.boxes.empty()) << arguments << ":\n" << r.driver.transcriptText;
    return r;
}

// The reference shows the run with exactly these arguments.
void ExpectShown(const std::string& arguments)
{
    std::vector<std::string> shown = guides::ShownArguments(RepositoryFile("docs/administration.md"));
    EXPECT_NE(std::find(shown.begin(), shown.end(), arguments), shown.end())
        << "docs/administration.md shows no setup.exe " << arguments;
}

bool WaitUntilGone(const std::string& path)
{
    for (int i = 0; i < 60 && e2e::FileExists(path); ++i)
        Sleep(500);
    return !e2e::FileExists(path);
}

TEST(SampleRuns, TheGuidesCommandsInstallChangeReinstallAndRemoveTheSample)
{
    for (const char* arguments :
         {"-a silent.ini -q -r", "-a addremove.ini -q -r", "-a reinstall.ini -q -r", "-a remove.ini -q -r"})
        ExpectShown(arguments);
    ASSERT_TRUE(MakeSample(kDistribution));
    const std::string product = ProgramsFolder("Morvalen\\Gate");

    // setup.exe -a silent.ini -q -r, from the distribution folder. The service asks for a restart.
    SetupResult r = Unattended(JoinPath(kDistribution, "setup.exe"), "-a silent.ini -q -r", kDistribution);
    ASSERT_EQ(r.exitCode, -16) << r.driver.transcriptText << e2e::FailedRunsLog();
    for (const char* file : kSampleFiles)
        EXPECT_EQ(Bytes(JoinPath(product, file)), Bytes(JoinPath(kDistribution, file))) << file;
    EXPECT_EQ(Bytes(JoinPath(product, "Client\\gate-notes.txt")), Bytes(JoinPath(kDistribution, "gate-notes.txt")));
    EXPECT_EQ(Bytes(JoinPath(product, "Setup.exe")), Bytes(JoinPath(kDistribution, "setup.exe")));
    for (const char* script : kSampleScripts)
        EXPECT_EQ(Bytes(JoinPath(product, script)), Bytes(JoinPath(kDistribution, script))) << script;
    EXPECT_EQ(Record("InstalledComponents"), ",setup.inf,core.inf,client.inf,docs.inf,manual.inf,logon.inf,readers.inf,readercom.inf,readerusb.inf,");
    EXPECT_EQ(Record("SourcePath"), kDistribution);
    EXPECT_TRUE(e2e::FileExists(ProgramsGroup("Readme.lnk")));
    EXPECT_TRUE(e2e::FileExists(ProgramsGroup("Manual.lnk")));
    EXPECT_TRUE(e2e::FileExists(Desktop("Readme.lnk"))) << "Desktop is on unless the instructions say 0";
    // The log's last line is written before the restart is decided: it says 0, the line above it why not.
    const std::string firstLog = e2e::ReadAnsiText(JoinPath(product, "Setup.log"));
    EXPECT_NE(firstLog.find("Reboot needed = 1\r\n"), std::string::npos) << firstLog;
    EXPECT_NE(firstLog.find("ExitCode = 0\r\n"), std::string::npos) << firstLog;

    // Setup.exe -a addremove.ini -q -r, from the product folder: the file is read from the distribution.
    const std::string setupCopy = JoinPath(product, "Setup.exe");
    r = Unattended(setupCopy, "-a addremove.ini -q -r", product);
    EXPECT_EQ(r.exitCode, 0) << r.driver.transcriptText << e2e::FailedRunsLog();
    EXPECT_EQ(Record("InstalledComponents"), ",setup.inf,core.inf,client.inf,docs.inf,readers.inf,readercom.inf,");
    EXPECT_EQ(Bytes(JoinPath(product, "Docs\\Manual\\manual.txt")), "<missing>");
    EXPECT_FALSE(e2e::FileExists(ProgramsGroup("Manual.lnk")));
    EXPECT_EQ(Bytes(JoinPath(product, "Client\\client.cfg")), Bytes(JoinPath(kDistribution, "Client\\client.cfg")));

    // Setup.exe -a reinstall.ini -q -r puts the distribution's files back.
    ASSERT_TRUE(e2e::WriteBytes(JoinPath(product, "Core\\gate.cfg"), "changed by hand\r\n"));
    r = Unattended(setupCopy, "-a reinstall.ini -q -r", product);
    EXPECT_EQ(r.exitCode, -16) << r.driver.transcriptText << e2e::FailedRunsLog();
    EXPECT_EQ(Bytes(JoinPath(product, "Core\\gate.cfg")), Bytes(JoinPath(kDistribution, "Core\\gate.cfg")));
    EXPECT_EQ(Record("InstalledComponents"), ",setup.inf,core.inf,client.inf,docs.inf,readers.inf,readercom.inf,");

    // Setup.exe -a remove.ini -q -r takes it all away; the setup copy deletes itself after the run.
    r = Unattended(setupCopy, "-a remove.ini -q -r", product);
    EXPECT_EQ(r.exitCode, -16) << r.driver.transcriptText << e2e::FailedRunsLog();
    EXPECT_FALSE(e2e::RegistryKeyExists(HKEY_LOCAL_MACHINE, kProductKey));
    for (const char* file : kSampleFiles)
        EXPECT_EQ(Bytes(JoinPath(product, file)), "<missing>") << file;
    for (const char* script : kSampleScripts)
        EXPECT_EQ(Bytes(JoinPath(product, script)), "<missing>") << script;
    EXPECT_FALSE(e2e::FileExists(ProgramsGroup("Readme.lnk")));
    EXPECT_FALSE(e2e::FileExists(Desktop("Readme.lnk")));
    EXPECT_TRUE(WaitUntilGone(setupCopy));
    // What stays: the add-on file, which no copy list names, and the log of every run.
    EXPECT_EQ(FilesBelow(product), (std::vector<std::string>{"Client\\", "Client\\gate-notes.txt", "Setup.log"}));
    std::string log = e2e::ReadAnsiText(JoinPath(product, "Setup.log"));
    EXPECT_NE(log.find("Installation type is Удалить всё"), std::string::npos) << log;
}

TEST(SampleChosenSet, CustomInstructionsInstallOnlyTheListedComponentsWithoutDesktopShortcuts)
{
    ExpectShown("-a custom.ini -q -r");
    ASSERT_TRUE(MakeSample(kDistribution));
    const std::string product = ProgramsFolder("Morvalen\\Gate");
    SetupResult r = Unattended(JoinPath(kDistribution, "setup.exe"), "-a custom.ini -q -r", kDistribution);
    ASSERT_EQ(r.exitCode, -16) << r.driver.transcriptText << e2e::FailedRunsLog();
    EXPECT_EQ(Record("InstalledComponents"), ",setup.inf,core.inf,client.inf,docs.inf,");
    EXPECT_EQ(Bytes(JoinPath(product, "Client\\client.cfg")), Bytes(JoinPath(kDistribution, "Client\\client.cfg")));
    EXPECT_EQ(Bytes(JoinPath(product, "Docs\\Manual\\manual.txt")), "<missing>");
    EXPECT_EQ(Bytes(JoinPath(product, "logon.inf")), Bytes(JoinPath(kDistribution, "logon.inf")))
        << "every script is kept for maintenance, installed or not";
    EXPECT_TRUE(e2e::FileExists(ProgramsGroup("Readme.lnk")));
    EXPECT_FALSE(e2e::FileExists(Desktop("Readme.lnk")));
}

// The command of the reference that comes right before its annotated log, and the log's lines.
void AnnotatedRun(std::string& command, std::vector<std::string>& logLines)
{
    std::vector<guides::FencedBlock> blocks = guides::FencedBlocks(RepositoryFile("docs/administration.md"));
    for (size_t i = 0; i < blocks.size(); ++i) {
        if (blocks[i].strInfo != "log")
            continue;
        logLines = blocks[i].lines;
        for (size_t j = i; j-- > 0;) {
            std::vector<std::string> commands = guides::SetupCommandLines({blocks[j]});
            if (!commands.empty()) {
                command = commands.back();
                break;
            }
        }
        return;
    }
}

TEST(FailedRun, TheAnnotatedLogIsWhatTheRunWrites)
{
    std::string command;
    std::vector<std::string> quoted;
    AnnotatedRun(command, quoted);
    ASSERT_FALSE(quoted.empty()) << "docs/administration.md has no ```log block";
    const std::string setupExe = JoinPath(kDistribution, "setup.exe");
    ASSERT_EQ(command.compare(0, setupExe.size() + 1, setupExe + " "), 0) << command;

    // The distribution lacks one file of the administrator's client.
    ASSERT_TRUE(MakeSample(kDistribution));
    ASSERT_TRUE(DeleteFileA(JoinPath(kDistribution, "Client\\client.cfg").c_str()));
    e2e::DeleteFailedRunsLog();
    // The command line exactly as the reference shows it, for the log's first lines to match.
    e2e::DriverRequest request;
    request.driverPath = e2e::BinaryPath("testdriver");
    request.commandLine = command;
    request.script = "default press OK";
    request.timeoutSeconds = 300;
    request.workingFolder = kDistribution;
    e2e::DriverResult run = e2e::RunTestDriver(request);
    ASSERT_EQ(run.error, "");
    ASSERT_FALSE(run.crashed) << run.crash;
    ASSERT_FALSE(run.timedOut) << run.transcriptText;
    EXPECT_EQ(run.exitCode, 2) << run.transcriptText;
    EXPECT_TRUE(run.transcript.boxes.empty()) << run.transcriptText;

    std::string log = e2e::FailedRunsLog();
    size_t start = log.rfind("Setup started");
    ASSERT_NE(start, std::string::npos) << log;
    start = log.rfind('\n', start);
    std::vector<std::string> real = guides::SplitLines(log.substr(start == std::string::npos ? 0 : start + 1));
    EXPECT_EQ(guides::LogMismatch(quoted, real), "") << log;

    // And the run undid itself, as the notes say.
    EXPECT_FALSE(e2e::FolderExists(ProgramsFolder("Morvalen"))) << "the folders the run made are gone";
    EXPECT_FALSE(e2e::RegistryKeyExists(HKEY_LOCAL_MACHINE, kProductKey));
}

// The reference's deployment batch file as it stands, run by the command processor with a
// stand-in for the system's shutdown program (the current folder comes first in the search).
struct DeployRun {
    int nExitCode = -1;
    std::string strShutdown; // how the stand-in was started, "" when it was not
    std::string strLog;      // the machine's log in the log folder
};

DeployRun RunDeployBatch()
{
    DeployRun result;
    std::string batch;
    for (const guides::FencedBlock& block : guides::FencedBlocks(RepositoryFile("docs/administration.md")))
        if (block.strInfo == "bat")
            for (const std::string& line : block.lines)
                batch += line + "\r\n";
    EXPECT_FALSE(batch.empty()) << "docs/administration.md has no ```bat block";
    const std::string deploy = "C:\\Deploy";
    EXPECT_TRUE(e2e::CreateFolderTree(JoinPath(deploy, "logs")));
    EXPECT_TRUE(e2e::WriteBytes(JoinPath(deploy, "deploy-gate.bat"), batch));
    EXPECT_TRUE(CopyFileA(e2e::BinaryPath("rediststandin").c_str(), JoinPath(deploy, "shutdown.exe").c_str(), FALSE));
    e2e::ProgramRun run = e2e::RunWatched("cmd /c " + JoinPath(deploy, "deploy-gate.bat") + " " + kDistribution + " " +
                                              JoinPath(deploy, "logs"),
                                          300000, deploy);
    EXPECT_TRUE(run.started) << run.error;
    EXPECT_FALSE(run.timedOut);
    EXPECT_FALSE(run.crash.has_value());
    result.nExitCode = run.exitCode;
    result.strShutdown = e2e::ReadFileBytes(JoinPath(deploy, "shutdown.exe.log")).value_or("");
    char computer[MAX_COMPUTERNAME_LENGTH + 1] = "";
    DWORD size = sizeof computer;
    EXPECT_TRUE(GetComputerNameA(computer, &size));
    result.strLog = e2e::ReadAnsiText(JoinPath(deploy, std::string("logs\\") + computer + ".log"));
    return result;
}

TEST(DeployBatch, InstallsTheSampleAndRestartsToFinish)
{
    ASSERT_TRUE(MakeSample(kDistribution));
    DeployRun run = RunDeployBatch();
    EXPECT_EQ(run.nExitCode, 0) << run.strLog;
    EXPECT_NE(run.strShutdown.find("/r /t 60"), std::string::npos) << run.strShutdown;
    EXPECT_NE(run.strLog.find("Reboot needed = 1\r\n"), std::string::npos) << run.strLog;
    EXPECT_EQ(Record("InstalledComponents"), ",setup.inf,core.inf,client.inf,docs.inf,manual.inf,logon.inf,readers.inf,readercom.inf,readerusb.inf,");
}

TEST(DeployBatchFailure, PassesTheFailureOnWithoutARestart)
{
    ASSERT_TRUE(MakeSample(kDistribution));
    ASSERT_TRUE(DeleteFileA(JoinPath(kDistribution, "Client\\client.cfg").c_str()));
    DeployRun run = RunDeployBatch();
    EXPECT_EQ(run.nExitCode, 2) << run.strLog;
    EXPECT_EQ(run.strShutdown, "");
    EXPECT_NE(run.strLog.find("ERROR CODE = 2\r\n"), std::string::npos) << run.strLog;
    EXPECT_FALSE(e2e::RegistryKeyExists(HKEY_LOCAL_MACHINE, kProductKey));
}

// The authoring guide's checker example: its output for the sample with one program missing and
// one key misspelt, as the guide shows it. Only a build with the checker can make it.
TEST(CheckerExample, TheGuidesOutputIsTheCheckersOwn)
{
    if (!e2e::FindTestArgument("checkdist"))
        GTEST_SKIP() << "this build has no checkdist";
    std::string command, expected;
    std::vector<guides::FencedBlock> blocks = guides::FencedBlocks(RepositoryFile("docs/authoring.md"));
    for (size_t i = 1; i < blocks.size(); ++i) {
        if (blocks[i].strInfo != "checkdist")
            continue;
        ASSERT_EQ(blocks[i - 1].lines.size(), 1u);
        command = blocks[i - 1].lines[0];
        for (const std::string& line : blocks[i].lines)
            expected += line + "\r\n";
    }
    ASSERT_EQ(command.compare(0, 14, "checkdist.exe "), 0) << command;

    ASSERT_TRUE(MakeSample(kDistribution));
    ASSERT_TRUE(DeleteFileA(JoinPath(kDistribution, "Core\\gatesvc.exe").c_str()));
    const std::string client = JoinPath(kDistribution, "client.inf");
    std::string script = e2e::ReadFileBytes(client).value_or("");
    size_t key = script.find("\nInstallDefault=");
    ASSERT_NE(key, std::string::npos);
    script.replace(key + 1, 14, "InstalDefault");
    ASSERT_TRUE(e2e::WriteBytes(client, script));

    const std::string output = "C:\\checkdist-output.txt";
    e2e::ProgramRun run = e2e::RunWatched("cmd /c " + e2e::BinaryPath("checkdist") + command.substr(13) + " > " +
                                          output);
    ASSERT_TRUE(run.started) << run.error;
    EXPECT_FALSE(run.crash.has_value());
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(e2e::ReadAnsiText(output), expected);
}

} // namespace
} // namespace docs
