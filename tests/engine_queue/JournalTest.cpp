// The run journal read back after a killed run: what it says was done, and what it says was only
// begun.
#include "Distribution.h"
#include "engine/RunJournal.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

std::string ReadAll(const std::string& path)
{
    UniqueFile file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    std::string text;
    char buffer[4096];
    DWORD read = 0;
    while (file && ReadFile(file.get(), buffer, sizeof buffer, &read, nullptr) && read > 0)
        text.append(buffer, read);
    return text;
}

struct WrittenJournal {
    Distribution dist;
    std::string path = dist.Root() + "\\run.journal";
    std::optional<RunJournal> live{std::in_place};
    RunJournal& journal = *live;
    WrittenJournal() { EXPECT_TRUE(journal.Begin(path, "setup type 32 into D:\\Prod")); }
    // What a killed run leaves: the file as it is, closed with the process.
    JournalContents Read()
    {
        live.reset();
        JournalContents contents;
        EXPECT_TRUE(ParseJournal(ReadAll(path), contents));
        return contents;
    }
};

TEST(JournalTest, ALiveRunsJournalCannotBeOpenedByAnotherSetup)
{
    WrittenJournal w;
    UniqueFile other(CreateFileA(w.path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    EXPECT_FALSE(other);
    EXPECT_EQ(static_cast<DWORD>(ERROR_SHARING_VIOLATION), GetLastError());
    w.journal.End();
    EXPECT_EQ(GetFileAttributesA(w.path.c_str()), INVALID_FILE_ATTRIBUTES) << "a normal end deletes it";
}

TEST(JournalTest, OnlyFinishedCopiesAreRestoredAndHalfMadeOnesAreKnown)
{
    WrittenJournal w;
    w.journal.FolderCreating("D:\\Prod\\Core");
    w.journal.FileCreating("D:\\Prod\\Core\\new.dll");
    w.journal.BackupStarting("D:\\Prod\\a.dll", "D:\\Prod\\a.dll.backup");
    w.journal.BackupMade(BackupEntry{"D:\\Prod\\a.dll", "D:\\Prod\\a.dll.backup", FILE_ATTRIBUTE_READONLY});
    // b.dll.backup turned out to be somebody's file: it is not the run's to delete.
    w.journal.BackupStarting("D:\\Prod\\b.dll", "D:\\Prod\\b.dll.backup");
    w.journal.CopyNameReleased("D:\\Prod\\b.dll.backup");
    w.journal.BackupStarting("D:\\Prod\\b.dll", "D:\\Prod\\b.dll.2.backup"); // killed while copying
    w.journal.InUse("D:\\Prod\\held.dll");
    w.journal.PreservedStarting("D:\\Prod\\trenza.ini", "D:\\Prod\\trenza.ini.bckp");
    w.journal.PreservedMade("D:\\Prod\\trenza.ini", "D:\\Prod\\trenza.ini.bckp");
    JournalContents c = w.Read();

    EXPECT_EQ(c.strDescription, "setup type 32 into D:\\Prod");
    EXPECT_FALSE(c.bCommitted);
    EXPECT_EQ(c.createdFolders, std::vector<std::string>{"D:\\Prod\\Core"});
    EXPECT_EQ(c.createdFiles, std::vector<std::string>{"D:\\Prod\\Core\\new.dll"});
    ASSERT_EQ(c.backups.size(), 1u);
    EXPECT_EQ(c.backups[0].strBackup, "D:\\Prod\\a.dll.backup");
    EXPECT_EQ(c.backups[0].dwAttributes, static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
    ASSERT_EQ(c.unfinishedBackups.size(), 1u);
    EXPECT_EQ(c.unfinishedBackups[0].strBackup, "D:\\Prod\\b.dll.2.backup");
    EXPECT_EQ(c.inUseFiles, std::vector<std::string>{"D:\\Prod\\held.dll"});
    ASSERT_EQ(c.preserved.size(), 1u);
    EXPECT_TRUE(c.unfinishedPreserved.empty());
}

TEST(JournalTest, RegistryValuesAndTheNextStartsOperationsSurviveAnyBytes)
{
    WrittenJournal w;
    PendingRenames pending;
    pending.registry.push_back(PendingRename{"\\??\\C:\\a.tmp", "!\\??\\C:\\a.dll"});
    pending.registry.push_back(PendingRename{"\\??\\C:\\gone.dll", ""});
    pending.winInitLines.push_back("NUL=C:\\OLD~1.DLL");
    w.journal.PendingBefore(pending);
    const std::string binary("\0\t\r\n\xff=", 6);
    w.journal.RegistryKey("HKLM", "Software\\Morvalen\\Setup\\Products\\Acme-Gate", true);
    w.journal.RegistryValue("HKLM", "Software\\Morvalen\\Setup\\Products\\Acme-Gate", "Odd\tname", REG_BINARY, binary);
    w.journal.RegistryKey("HKLM", "Software\\Other", false);
    w.journal.RegistryValueMissing("HKCU", "Software\\Stamp", "Version");
    w.journal.Committed();
    JournalContents c = w.Read();

    EXPECT_TRUE(c.bCommitted);
    ASSERT_TRUE(c.bPendingKnown);
    EXPECT_EQ(c.pendingBefore.registry, pending.registry);
    EXPECT_EQ(c.pendingBefore.winInitLines, pending.winInitLines);
    ASSERT_EQ(c.keys.size(), 2u);
    EXPECT_TRUE(c.keys[0].bExisted);
    EXPECT_FALSE(c.keys[1].bExisted);
    ASSERT_EQ(c.values.size(), 2u);
    EXPECT_EQ(c.values[0].strName, "Odd\tname");
    EXPECT_EQ(c.values[0].dwType, static_cast<DWORD>(REG_BINARY));
    EXPECT_EQ(c.values[0].strData, binary);
    EXPECT_FALSE(c.values[1].bExisted);
}

TEST(JournalTest, ALineCutOffByTheKillDescribesNothing)
{
    JournalContents c;
    ASSERT_TRUE(ParseJournal("run\tx\r\ncreate\tD:\\a.dll\r\nbackup\tD:\\b.dll\tD:\\b.dll.back", c));
    EXPECT_EQ(c.createdFiles, std::vector<std::string>{"D:\\a.dll"});
    EXPECT_TRUE(c.backups.empty()) << "the backup's record was never finished";
}

TEST(JournalTest, PendingPathsCompareWithoutTheirMarks)
{
    EXPECT_EQ(PendingPathKey("!\\??\\C:\\Prod\\A.DLL"), PendingPathKey("c:\\prod\\a.dll"));
    EXPECT_EQ(PendingPathKey("\\??\\C:\\Prod\\A.DLL"), "c:\\prod\\a.dll");
    EXPECT_NE(PendingPathKey("C:\\Prod\\a.dll"), PendingPathKey("C:\\Prod\\b.dll"));
}

} // namespace
