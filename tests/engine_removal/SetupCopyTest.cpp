#include "RemovalFixtures.h"

#include "engine/InstallError.h"
#include "engine/Installer.h"

#include <gtest/gtest.h>

namespace {
const char kHeader[] = "[Version]\r\nSignature=\"$Windows NT$\"\r\n";
const std::vector<std::string> kScripts = {"setup.inf", "client.inf", "tools.inf"};

// A distribution with three scripts, loaded as start-up loads it, and a product folder.
struct SetupCopyRun {
    Scratch dir;
    Installer installer;
    std::string dist = dir.MakeFolder("dist");
    std::string prod = dir.MakeFolder("Program Files\\Prod");
    std::string logPath = dir.File("setup.log");

    SetupCopyRun()
    {
        dir.Write("dist\\setup.inf", std::string(kHeader) + "[Components]\r\nclient.inf=Client,11\r\ntools.inf=Tools,0\r\n");
        dir.Write("dist\\client.inf", std::string(kHeader) + "[Settings]\r\nTitle=Client\r\n");
        dir.Write("dist\\tools.inf", std::string(kHeader) + "[Settings]\r\nTitle=Tools\r\n");
        installer.m_strSearchPath = dist;
        installer.m_strSourcePath = dist;
        installer.m_strDestinationPath = prod;
        if (installer.OpenScript((dist + "\\setup.inf").c_str()))
            installer.LoadChildren(true);
        // Opened after the loading, so that it holds only what the copy writes.
        installer.m_log.Open(logPath.c_str(), false);
    }
    std::string Log() const { return ReadBytes(logPath); }
    std::string Program() const { return prod + "\\Setup.exe"; }
    std::string Script(const std::string& name) const { return prod + "\\" + name; }
};

void CreateProductFolder(size_t, void* folder) { CreateDirectoryA(static_cast<std::string*>(folder)->c_str(), nullptr); }
} // namespace

TEST(CopySetupFilesTest, FirstInstallationIntoAnEmptyFolder)
{
    SetupCopyRun run;
    ASSERT_EQ(run.installer.Components().size(), kScripts.size());
    run.installer.CopySetupFiles();

    std::string log = run.Log();
    EXPECT_EQ(log.find("CopySetupFiles()::Maintenance = 0\r\nCopying " + RunningProgramPath() + " -> " + run.Program() +
                       "\r\n"),
              0u)
        << log;
    EXPECT_EQ(ReadBytes(run.Program()), ReadBytes(RunningProgramPath()));
    // Nothing was there to back up, and a backup that was not needed did not fail.
    EXPECT_EQ(log.find("Can't backup"), std::string::npos) << log;
    for (const auto& name : kScripts) {
        EXPECT_EQ(ReadBytes(run.Script(name)), ReadBytes(run.dist + "\\" + name)) << name;
        EXPECT_FALSE(Exists(run.Script(name) + ".backup"));
    }
    EXPECT_TRUE(run.installer.m_backups.empty());
}

TEST(CopySetupFilesTest, WhichRunsCopy)
{
    struct Case {
        bool maintenance;
        int type;
        bool copies;
    } cases[] = {
        {false, kSetupTypical, true},   {false, kSetupMinimal, true},    {false, kSetupCustom, true},
        {true, kSetupReinstall, true},  {true, kSetupAddRemove, false},  {true, kSetupRemoveAll, false},
    };
    for (const auto& c : cases) {
        SetupCopyRun run;
        run.installer.m_bMaintenance = c.maintenance;
        run.installer.m_nSetupType = c.type;
        run.installer.CopySetupFiles();
        std::string log = run.Log();
        EXPECT_EQ(log.find(std::string("CopySetupFiles()::Maintenance = ") + (c.maintenance ? "1" : "0") + "\r\n"), 0u)
            << c.type;
        EXPECT_EQ(log.find("Copying ") != std::string::npos, c.copies) << c.type << "\n" << log;
        EXPECT_EQ(Exists(run.Program()), c.copies) << c.type;
        for (const auto& name : kScripts)
            EXPECT_EQ(Exists(run.Script(name)), c.copies) << c.type << " " << name;
    }
}

TEST(CopySetupFilesTest, ReinstallationBacksUpTheScriptCopies)
{
    SetupCopyRun run;
    run.installer.m_bMaintenance = true;
    run.installer.m_nSetupType = kSetupReinstall;
    WriteBytesTo(run.Script("setup.inf"), "old setup");
    WriteBytesTo(run.Script("client.inf"), "old client");
    SetFileAttributesA(run.Script("client.inf").c_str(), FILE_ATTRIBUTE_READONLY);
    WriteBytesTo(run.Script("client.inf.backup"), "older backup");
    run.installer.CopySetupFiles();

    std::string log = run.Log();
    // The older backup is someone's file: the run's own takes a name that is free.
    const std::string setupBackup = run.Script("setup.inf.backup"), clientBackup = run.Script("client.inf.2.backup");
    for (const auto& saved : {std::make_pair(run.Script("setup.inf"), setupBackup),
                              std::make_pair(run.Script("client.inf"), clientBackup)}) {
        EXPECT_NE(log.find("\tBackup " + saved.first + " -> " + saved.second + "\r\n"), std::string::npos) << log;
        EXPECT_EQ(ReadBytes(saved.first), ReadBytes(run.dist + "\\" + saved.first.substr(run.prod.size() + 1)));
        // Windows carries the read-only attribute over to the backup (Wine does not): it is reset.
        EXPECT_EQ(GetFileAttributesA(saved.second.c_str()) & FILE_ATTRIBUTE_READONLY, 0u) << saved.second;
    }
    EXPECT_EQ(ReadBytes(setupBackup), "old setup");
    EXPECT_EQ(ReadBytes(clientBackup), "old client");
    EXPECT_EQ(ReadBytes(run.Script("client.inf.backup")), "older backup");
    EXPECT_EQ(log.find("Can't backup"), std::string::npos) << "tools.inf was not there: " << log;
    ASSERT_EQ(run.installer.m_backups.size(), 2u);
    EXPECT_EQ(run.installer.m_backups[0].strFile, run.Script("setup.inf"));
    EXPECT_EQ(run.installer.m_backups[0].strBackup, setupBackup);
    EXPECT_EQ(run.installer.m_backups[1].strFile, run.Script("client.inf"));
    EXPECT_EQ(run.installer.m_backups[1].strBackup, clientBackup);
    // It comes back with the attributes it had.
    EXPECT_EQ(run.installer.m_backups[1].dwAttributes & FILE_ATTRIBUTE_READONLY,
              static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
}

TEST(CopySetupFilesTest, FailedProgramCopyAsksRetryOrCancel)
{
    const std::string question = Utf8ToAnsi("Не удалось скопировать файл \"") + RunningProgramPath() + "\"!";
    {
        // The folder is missing: Retry fails again, Cancel ends the run.
        SetupCopyRun run;
        RemoveDirectoryA(run.prod.c_str());
        MessageBoxAnswerer answers({IDRETRY, IDCANCEL});
        EXPECT_THROW(run.installer.CopySetupFiles(), InstallAborted);
        auto seen = answers.SeenBoxes();
        ASSERT_EQ(seen.size(), 2u);
        for (const auto& box : seen)
            EXPECT_EQ(box.text, question);
        EXPECT_EQ(run.Log().find("Can't backup"), std::string::npos); // the scripts were never reached
    }
    {
        // Retry after the folder has come back succeeds and the run goes on.
        SetupCopyRun run;
        RemoveDirectoryA(run.prod.c_str());
        MessageBoxAnswerer answers({IDRETRY}, CreateProductFolder, &run.prod);
        EXPECT_NO_THROW(run.installer.CopySetupFiles());
        EXPECT_EQ(answers.SeenBoxes().size(), 1u);
        EXPECT_EQ(ReadBytes(run.Program()), ReadBytes(RunningProgramPath()));
        EXPECT_TRUE(Exists(run.Script("tools.inf")));
    }
}

TEST(CopySetupFilesTest, ReinstallationFromTheProductFolderSkipsTheProgramCopy)
{
    Scratch dir;
    std::string prod = dir.MakeFolder("Prod");
    std::string program = prod + "\\Setup.exe";
    ASSERT_TRUE(CopyFileA(BuildBinary("removal_standin").c_str(), program.c_str(), FALSE));
    const std::string setupText = std::string(kHeader) + "[Components]\r\nclient.inf=Client,11\r\n";
    const std::string clientText = std::string(kHeader) + "[Settings]\r\nTitle=Client\r\n";
    dir.Write("Prod\\setup.inf", setupText);
    dir.Write("Prod\\client.inf", clientText);
    std::string log = dir.File("setup.log");

    // A program copy onto the running program would fail and wait for an answer: the run would not end.
    EXPECT_EQ(RunProgram("\"" + program + "\" reinstall \"" + log + "\"", dir.Path(), 20000), 102);
    std::string text = ReadBytes(log);
    EXPECT_NE(text.find("Copying " + program + " -> " + program + "\r\n"), std::string::npos) << text;
    for (const char* name : {"setup.inf", "client.inf"}) {
        std::string script = prod + "\\" + name;
        EXPECT_NE(text.find("\tBackup " + script + " -> " + script + ".backup\r\n"), std::string::npos) << text;
    }
    // The copies onto themselves change nothing.
    EXPECT_EQ(ReadBytes(prod + "\\setup.inf"), setupText);
    EXPECT_EQ(ReadBytes(prod + "\\client.inf"), clientText);
    EXPECT_EQ(ReadBytes(prod + "\\client.inf.backup"), clientText);
}
