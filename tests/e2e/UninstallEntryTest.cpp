// The product's entry in Programs and Features, read back from the registry after real runs of
// setup.exe: written by the first installation, kept current by maintenance, taken away by the
// removal (also by its own quiet uninstall command), never left by a failed run.
#include "ProductFixture.h"
#include "SetupRun.h"

#include "e2esupport/Registry.h"
#include "engine/EngineSteps.h"
#include "engine/Installer.h"
#include "engine/StepContext.h"
#include "integration/UninstallEntry.h"
#include "e2esupport/TextFiles.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

namespace e2e {
namespace {

const char kEntryKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Morvalen-Gate";
const char kInstructionsText[] =
    "; Removes the whole product (the quiet uninstall command of Programs and Features).\r\n"
    "[Version]\r\n"
    "Signature=\"$Windows NT$\"\r\n"
    "\r\n"
    "[Install]\r\n"
    "SetupType=64\r\n";

std::string EntryValue(const char* name)
{
    auto value = ReadRegistryString(HKEY_LOCAL_MACHINE, kEntryKey, name);
    return value ? *value : "<missing>";
}

// The product's files below the folder (the setup log, which grows with every run, left out),
// in KiB rounded up.
DWORD FolderKibibytes(const std::string& folder)
{
    unsigned long long bytes = 0;
    for (const auto& entry : Snapshot(folder))
        if (entry.first != "Setup.log" && (entry.first.empty() || entry.first.back() != '\\'))
            bytes += entry.second.size();
    return static_cast<DWORD>((bytes + 1023) / 1024);
}

class UninstallEntry : public InstallBase {
protected:
    void SetUp() override
    {
        InstallBase::SetUp();
        DeleteRegistryTree(HKEY_LOCAL_MACHINE, kEntryKey);
        WriteProduct(m_dist);
        // A tool big enough to move the estimated size by several KiB.
        m_dist.Bytes("Tools\\tool.txt", std::string(20000, 't'));
    }
    void TearDown() override
    {
        DeleteRegistryTree(HKEY_LOCAL_MACHINE, kEntryKey);
        InstallBase::TearDown();
    }

    // The entry exactly as the product folder is now.
    void ExpectCurrentEntry()
    {
        const std::string program = Product("Setup.exe");
        const std::map<std::string, std::string> expected = {
            {"DisplayName", "Шлюз"},
            {"DisplayVersion", "2.9.0 (749)"},
            {"Publisher", "Morvalen"},
            {"InstallLocation", m_destination},
            {"DisplayIcon", program},
            {"UninstallString", "\"" + program + "\""},
            {"QuietUninstallString", "\"" + program + "\" -a \"" + Product("Uninstall.ini") + "\" -q -r"},
        };
        for (const auto& value : expected)
            EXPECT_EQ(EntryValue(value.first.c_str()), value.second) << value.first;
        EXPECT_EQ(EntryValue("DisplayVersion"), RecordValue("ProductVersion"));
        EXPECT_EQ(ReadRegistryDword(HKEY_LOCAL_MACHINE, kEntryKey, "EstimatedSize"),
                  std::optional<DWORD>(FolderKibibytes(m_destination)));
        EXPECT_EQ(FileOrMissing(Product("Uninstall.ini")), kInstructionsText);
    }
};

TEST_F(UninstallEntry, FirstInstallationWritesItAndItsInstructionsFile)
{
    SetupResult r = InstallFirst(Instructions(1, "setup.inf\r\ncore.inf\r\nclient.inf\r\n"));
    ASSERT_EQ(r.exitCode, 0) << r.driver.transcriptText << FailedRunsLog();
    ASSERT_NE(ReadAnsiText(Product("Setup.log")).find("ExitCode = 0"), std::string::npos);
    ExpectCurrentEntry();
    EXPECT_NE(ReadAnsiText(Product("Setup.log")).find("Uninstall entry \"" + std::string(kEntryKey) + "\": written"),
              std::string::npos);
}

TEST_F(UninstallEntry, MaintenanceKeepsItCurrent)
{
    ASSERT_EQ(InstallFirst(Instructions(1, "setup.inf\r\ncore.inf\r\n")).exitCode, 0) << FailedRunsLog();
    const DWORD small = FolderKibibytes(m_destination);
    // Someone's edits and a lost instructions file: the next run puts the truth back.
    ASSERT_TRUE(WriteRegistryString(HKEY_LOCAL_MACHINE, kEntryKey, "DisplayName", "stale"));
    ASSERT_TRUE(WriteRegistryDword(HKEY_LOCAL_MACHINE, kEntryKey, "EstimatedSize", 1));
    ASSERT_TRUE(DeleteFileA(Product("Uninstall.ini").c_str()));

    SetupResult r = Maintain(Instructions(16, "setup.inf\r\ncore.inf\r\ntools.inf\r\n"));
    ASSERT_EQ(r.exitCode, 0) << r.driver.transcriptText << FailedRunsLog();
    ASSERT_EQ(FileOrMissing(Product("Tools\\tool.txt")), std::string(20000, 't'));
    ExpectCurrentEntry();
    EXPECT_GE(FolderKibibytes(m_destination), small + 19);

    // Taking the tool out again shrinks it.
    r = Maintain(Instructions(16, "setup.inf\r\ncore.inf\r\n"));
    ASSERT_EQ(r.exitCode, 0) << r.driver.transcriptText << FailedRunsLog();
    ASSERT_EQ(FileOrMissing(Product("Tools\\tool.txt")), "<missing>");
    ExpectCurrentEntry();
}

TEST_F(UninstallEntry, RemoveAllDeletesItWithTheInstructionsFile)
{
    ASSERT_EQ(InstallFirst(Instructions(1)).exitCode, 0) << FailedRunsLog();
    ASSERT_TRUE(RegistryKeyExists(HKEY_LOCAL_MACHINE, kEntryKey));
    SetupResult r = Maintain(Instructions(64), "default press No");
    ASSERT_EQ(r.exitCode, 0) << r.driver.transcriptText << FailedRunsLog();
    EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, kEntryKey));
    EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, kProductKey));
    EXPECT_EQ(FileOrMissing(Product("Uninstall.ini")), "<missing>");
}

// What Programs and Features (or a deployment tool) runs, run as it stands in the entry.
TEST_F(UninstallEntry, TheQuietUninstallCommandRemovesEverythingWithoutABox)
{
    ASSERT_EQ(InstallFirst(Instructions(1)).exitCode, 0) << FailedRunsLog();
    const std::string command = EntryValue("QuietUninstallString");
    const std::string program = "\"" + Product("Setup.exe") + "\"";
    ASSERT_EQ(command.compare(0, program.size(), program), 0) << command;
    SetupResult r = RunSetup(Product("Setup.exe"), command.substr(program.size() + 1), "default press Cancel");
    EXPECT_EQ(r.exitCode, 0) << r.driver.transcriptText << FailedRunsLog();
    // Unattended: every question answered by itself, none shown to the driver.
    EXPECT_TRUE(r.Boxes("").empty()) << r.driver.transcriptText;
    EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, kEntryKey));
    EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, kProductKey));
    for (const char* file :
         {"Core\\core.dat", "Client\\client.dat", "readme.txt", "Uninstall.ini", "Setup.ini", "setup.inf", "core.inf"})
        EXPECT_EQ(FileOrMissing(Product(file)), "<missing>") << file;
}

// The product's own file of that name is neither replaced nor removed; the entry then offers no
// quiet command that would run it.
TEST_F(UninstallEntry, AnInstructionsFileOfTheProductIsLeftAlone)
{
    const std::string own = "[Install]\r\nSetupType=1\r\n; the product's own\r\n";
    ASSERT_TRUE(CreateFolderTree(m_destination));
    ASSERT_TRUE(WriteBytes(Product("Uninstall.ini"), own));
    ASSERT_EQ(InstallFirst(Instructions(1)).exitCode, 0) << FailedRunsLog();
    EXPECT_EQ(FileOrMissing(Product("Uninstall.ini")), own);
    EXPECT_EQ(EntryValue("UninstallString"), "\"" + Product("Setup.exe") + "\"");
    EXPECT_FALSE(RegistryValueExists(HKEY_LOCAL_MACHINE, kEntryKey, "QuietUninstallString"));
    EXPECT_NE(ReadAnsiText(Product("Setup.log")).find("is not the quiet uninstall's own"), std::string::npos);

    SetupResult r = Maintain(Instructions(64), "default press No");
    ASSERT_EQ(r.exitCode, 0) << r.driver.transcriptText << FailedRunsLog();
    EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, kEntryKey));
    EXPECT_EQ(FileOrMissing(Product("Uninstall.ini")), own);
}

TEST_F(UninstallEntry, AFailedFirstInstallationLeavesNone)
{
    DeleteFileA(m_dist.PathOf("Client\\client.dat").c_str());
    SetupResult r = InstallFirst(Instructions(1), "default press Yes");
    ASSERT_EQ(r.exitCode, 2) << r.driver.transcriptText;
    ASSERT_EQ(r.Boxes(texts::kInstallationError).size(), 1u) << r.driver.transcriptText;
    EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, kEntryKey));
    EXPECT_FALSE(FolderExists(m_destination));
}

TEST_F(UninstallEntry, AFailedMaintenanceRunLeavesItAsItWas)
{
    ASSERT_EQ(InstallFirst(Instructions(1, "setup.inf\r\ncore.inf\r\n")).exitCode, 0) << FailedRunsLog();
    std::map<std::string, std::string> before;
    for (const std::string& name : RegistryValueNames(HKEY_LOCAL_MACHINE, kEntryKey))
        before[name] = EntryValue(name.c_str());
    const DWORD size = *ReadRegistryDword(HKEY_LOCAL_MACHINE, kEntryKey, "EstimatedSize");
    // The tool to be added is missing from the distribution: the run fails and rolls back.
    DeleteFileA(m_dist.PathOf("Tools\\tool.txt").c_str());
    SetupResult r = Maintain(Instructions(16, "setup.inf\r\ncore.inf\r\ntools.inf\r\n"),
                             "match \"" + std::string(texts::kInstallationError) + "\" press OK\ndefault press No");
    ASSERT_EQ(r.exitCode, 2) << r.driver.transcriptText;
    std::map<std::string, std::string> after;
    for (const std::string& name : RegistryValueNames(HKEY_LOCAL_MACHINE, kEntryKey))
        after[name] = EntryValue(name.c_str());
    EXPECT_EQ(after, before);
    EXPECT_EQ(ReadRegistryDword(HKEY_LOCAL_MACHINE, kEntryKey, "EstimatedSize"), std::optional<DWORD>(size));
    EXPECT_EQ(FileOrMissing(Product("Uninstall.ini")), kInstructionsText);
}

// The entry's step run in this process as the end of a run would run it, and the run then killed:
// its journal stays on disk, as a killed setup.exe leaves it.
void WriteEntryAndDie(const std::string& destination, int setupType)
{
    Installer record;
    record.m_strCompanyName = "Morvalen";
    record.m_strInternalProductName = "Gate";
    record.m_strProductName = "Gate (killed)";
    record.m_strProductKey = kProductKey;
    record.m_nSetupType = setupType;
    record.SetDestinationPath(destination);
    StepContext context(record);
    steps::BeginJournal(context);
    steps::WriteUninstallEntry(context);
}

class KilledUninstallEntry : public UninstallEntry {};

TEST_F(KilledUninstallEntry, TheNextStartTakesANewOneAway)
{
    ASSERT_TRUE(CreateFolderTree(m_destination));
    WriteEntryAndDie(m_destination, 1);
    ASSERT_EQ(EntryValue("InstallLocation"), m_destination) << "the entry was written";
    ASSERT_EQ(FileOrMissing(Product("Uninstall.ini")), kInstructionsText);

    // Any start of setup rolls back a killed run first; this one then finds no instructions.
    SetupResult r = RunSetup(m_dist.SetupExe(), "-w -a nothere.ini -q", kAnswerAll);
    EXPECT_EQ(r.exitCode, 6) << r.driver.transcriptText;
    EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, kEntryKey));
    EXPECT_EQ(FileOrMissing(Product("Uninstall.ini")), "<missing>");
}

TEST_F(KilledUninstallEntry, TheNextStartPutsAnEarlierOneBack)
{
    ASSERT_EQ(InstallFirst(Instructions(1)).exitCode, 0) << FailedRunsLog();
    std::map<std::string, std::string> before;
    for (const std::string& name : RegistryValueNames(HKEY_LOCAL_MACHINE, kEntryKey))
        before[name] = EntryValue(name.c_str());
    // A value of someone else's below the entry goes back too.
    ASSERT_TRUE(WriteRegistryString(HKEY_LOCAL_MACHINE, kEntryKey, "Comments", "kept"));
    before["Comments"] = "kept";

    WriteEntryAndDie(m_destination, 16);
    ASSERT_EQ(EntryValue("DisplayName"), "Gate (killed)");
    SetupResult r = RunSetup(m_dist.SetupExe(), "-w -a nothere.ini -q", kAnswerAll);
    EXPECT_EQ(r.exitCode, 6) << r.driver.transcriptText;
    std::map<std::string, std::string> after;
    for (const std::string& name : RegistryValueNames(HKEY_LOCAL_MACHINE, kEntryKey))
        after[name] = EntryValue(name.c_str());
    EXPECT_EQ(after, before);
    EXPECT_EQ(FileOrMissing(Product("Uninstall.ini")), kInstructionsText);
}

TEST_F(KilledUninstallEntry, AKilledRemovalPutsTheEntryBack)
{
    ASSERT_EQ(InstallFirst(Instructions(1)).exitCode, 0) << FailedRunsLog();
    const std::string location = EntryValue("InstallLocation");
    WriteEntryAndDie(m_destination, 64);
    ASSERT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, kEntryKey)) << "the removal deleted it";
    SetupResult r = RunSetup(m_dist.SetupExe(), "-w -a nothere.ini -q", kAnswerAll);
    EXPECT_EQ(r.exitCode, 6) << r.driver.transcriptText;
    EXPECT_EQ(EntryValue("InstallLocation"), location);
    EXPECT_EQ(EntryValue("QuietUninstallString"),
              "\"" + Product("Setup.exe") + "\" -a \"" + Product("Uninstall.ini") + "\" -q -r");
}

} // namespace
} // namespace e2e
