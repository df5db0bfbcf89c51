#include "Distribution.h"
#include "MessageBoxAnswerer.h"

#include "base/Messages.h"
#include "resources/resource.h"

#include <gtest/gtest.h>

namespace {
const DWORD kHangLimit = 60000;

// A committed run over a destination that held "replaced.txt" and "deleted.txt": the first is
// overwritten, the second deleted, "created.txt" is new.
struct CommittedRun {
    Distribution dist;
    std::unique_ptr<Installer> installer;

    explicit CommittedRun(bool maintenance = true)
    {
        dist.WriteScript({{"replaced.txt", "new version", 1}, {"created.txt", "created", 1}});
        WriteBytes(dist.Target("replaced.txt"), std::string("user's\0bytes\r\n", 14));
        WriteBytes(dist.Target("deleted.txt"), "to be deleted");
        installer = dist.MakeInstaller();
        installer->m_bMaintenance = maintenance;
        installer->PrepareInstallation();
        EXPECT_TRUE(QueueSection(*installer));
        EXPECT_TRUE(SetupQueueDeleteA(installer->m_pQueue->hQueue.get(), dist.Destination().c_str(), "deleted.txt"));
        EXPECT_TRUE(CommitQueue(*installer));
        EXPECT_EQ(2u, installer->m_backups.size());
    }
};
} // namespace

TEST(RollbackTest, SuccessDeletesTheBackups)
{
    Watchdog dog(kHangLimit);
    MessageBoxAnswerer boxes;
    CommittedRun run;
    Installer& installer = *run.installer;
    installer.DismissInstallation(true);

    EXPECT_FALSE(Exists(run.dist.Target("replaced.txt.backup")));
    EXPECT_FALSE(Exists(run.dist.Target("deleted.txt.backup")));
    EXPECT_EQ("new version", ReadBytes(run.dist.Target("replaced.txt")));
    EXPECT_EQ("created", ReadBytes(run.dist.Target("created.txt")));
    EXPECT_FALSE(installer.m_pQueue);
    EXPECT_TRUE(boxes.Texts().empty());
    std::string log = ReadLog(run.dist.LogPath());
    // The queue deletes before it copies.
    EXPECT_NE(std::string::npos, log.find("\tstart deleting backup files\n\tdeleted [+] " +
                                          run.dist.Target("deleted.txt.backup") + "\n\tdeleted [+] " +
                                          run.dist.Target("replaced.txt.backup") + "\n\tend deleting backup files\n"))
        << log;
}

TEST(RollbackTest, FailurePutsTheMachineBack)
{
    Watchdog dog(kHangLimit);
    MessageBoxAnswerer boxes({IDOK});
    CommittedRun run;
    Installer& installer = *run.installer;
    installer.DismissInstallation(false);

    EXPECT_EQ(std::vector<std::string>{LoadResourceString(IDS_INSTALLATION_ERROR)}, boxes.Texts());
    EXPECT_FALSE(Exists(run.dist.Target("created.txt")));
    EXPECT_EQ(std::string("user's\0bytes\r\n", 14), ReadBytes(run.dist.Target("replaced.txt")));
    EXPECT_EQ("to be deleted", ReadBytes(run.dist.Target("deleted.txt")));
    EXPECT_FALSE(Exists(run.dist.Target("replaced.txt.backup")));
    EXPECT_FALSE(Exists(run.dist.Target("deleted.txt.backup")));
    EXPECT_TRUE(installer.m_backups.empty());
    EXPECT_FALSE(installer.m_pQueue);
    EXPECT_FALSE(installer.IsOpen());
    std::string log = ReadLog(run.dist.LogPath());
    EXPECT_NE(std::string::npos,
              log.find("\tstart restoring backup files\n\t[+] " + run.dist.Target("deleted.txt.backup") + " -> " +
                       run.dist.Target("deleted.txt") + "\n\t[+] " + run.dist.Target("replaced.txt.backup") +
                       " -> " + run.dist.Target("replaced.txt") + "\n\tend restoring backup files\n"))
        << log;
}

TEST(RollbackTest, AFileInUseAtRollbackGetsItsOriginalBackAtTheNextRestart)
{
    Watchdog dog(kHangLimit);
    MessageBoxAnswerer boxes({IDOK});
    CommittedRun run;
    std::string file = run.dist.Target("replaced.txt"), backup = file + ".backup";
    UniqueFile held(CreateFileA(file.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(held);
    run.installer->DismissInstallation(false);
    held.reset();

    // The new version stays until the restart; the backup is kept for it, the only copy of the original.
    EXPECT_EQ("new version", ReadBytes(file));
    EXPECT_EQ(std::string("user's\0bytes\r\n", 14), ReadBytes(backup));
    EXPECT_EQ("to be deleted", ReadBytes(run.dist.Target("deleted.txt")));
    bool scheduled = false;
    for (const PendingRename& op : ReadPendingRenames().registry)
        scheduled = scheduled || (PendingPathKey(op.strSource) == PendingPathKey(backup) &&
                                  PendingPathKey(op.strTarget) == PendingPathKey(file));
    EXPECT_TRUE(scheduled) << "the backup is moved over the file at the next restart";
    std::string log = ReadLog(run.dist.LogPath());
    EXPECT_NE(std::string::npos,
              log.find("Can't restore from " + backup + " to " + file + " now: it is put back at the next restart\n"))
        << log;
}

TEST(RollbackTest, FirstInstallationAsksBeforeCleaningTheFolder)
{
    struct Case {
        const char* name;
        bool userFile;
        bool created; // the run made the destination folder
        std::vector<int> answers;
        size_t questions; // boxes after message 173
        bool folderStays;
        bool userFileStays;
    } cases[] = {
        {"nothing left: no question", false, true, {IDOK}, 0, true, false},
        {"user file, No", true, true, {IDOK, IDNO}, 1, true, true},
        {"user file, Yes then No", true, true, {IDOK, IDYES, IDNO}, 2, true, true},
        {"user file, Yes twice, new folder", true, true, {IDOK, IDYES, IDYES}, 2, false, false},
        {"user file, Yes twice, existing folder", true, false, {IDOK, IDYES, IDYES}, 2, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Watchdog dog(kHangLimit);
        MessageBoxAnswerer boxes(c.answers);
        CommittedRun run(false);
        Installer& installer = *run.installer;
        installer.m_bDestinationCreated = c.created;
        // The setup copy and the script copy of the run.
        WriteBytes(run.dist.Target("Setup.exe"), "program");
        WriteBytes(run.dist.Target("setup.inf"), "script");
        installer.NoteCreatedFile(run.dist.Target("Setup.exe"));
        installer.NoteCreatedFile(run.dist.Target("setup.inf"));
        // The files the run found there are not the user's here.
        DeleteFileA(run.dist.Target("replaced.txt").c_str());
        DeleteFileA(run.dist.Target("replaced.txt.backup").c_str());
        DeleteFileA(run.dist.Target("deleted.txt.backup").c_str());
        if (c.userFile)
            WriteBytes(run.dist.Target("mine.txt"), "mine");
        installer.DismissInstallation(false);

        std::vector<std::string> texts = boxes.Texts();
        ASSERT_EQ(1 + c.questions, texts.size());
        EXPECT_EQ(LoadResourceString(IDS_INSTALLATION_ERROR), texts[0]);
        if (c.questions >= 1) {
            EXPECT_EQ(LoadResourceString(IDS_USER_FILES_LEFT), texts[1]);
        }
        if (c.questions >= 2) {
            EXPECT_EQ(FormatResourceString(IDS_FOLDER_WILL_BE_DELETED, run.dist.Destination().c_str()), texts[2]);
        }
        EXPECT_FALSE(Exists(run.dist.Target("Setup.exe")));
        EXPECT_FALSE(Exists(run.dist.Target("setup.inf")));
        EXPECT_FALSE(Exists(run.dist.Target("created.txt")));
        EXPECT_EQ(c.folderStays, Exists(run.dist.Destination()));
        EXPECT_EQ(c.userFileStays, Exists(run.dist.Target("mine.txt")));
    }
}

TEST(RollbackTest, SilentCopyErrorLeavesNothingClaimed)
{
    Watchdog dog(kHangLimit);
    MessageBoxAnswerer boxes({IDOK});
    Distribution dist;
    dist.WriteScript({{"a.txt", "alpha", 1}, {"gone.txt", "", 0}, {"b.txt", "beta", 1}});
    WriteBytes(dist.Target("a.txt"), "old alpha");
    auto installer = dist.MakeInstaller();
    installer->PrepareInstallation();
    ASSERT_TRUE(QueueSection(*installer));
    DWORD error = 0;
    ASSERT_FALSE(CommitQueue(*installer, &error));
    EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), error);
    installer->DismissInstallation(false);
    EXPECT_EQ("old alpha", ReadBytes(dist.Target("a.txt")));
    EXPECT_FALSE(Exists(dist.Target("gone.txt")));
    EXPECT_FALSE(Exists(dist.Target("b.txt")));
    EXPECT_FALSE(Exists(dist.Target("a.txt.backup")));
}
