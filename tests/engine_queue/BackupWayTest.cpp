// Targets of a copy saved by moving them aside: which ones, what the callback leaves on disk and
// in the journal, and how a copy that did not happen or a killed run gets the file back.
#include "Distribution.h"

#include "base/SystemLibrary.h"
#include "engine/BackupWay.h"
#include "engine/RunJournal.h"
#include "engine/RunRecovery.h"

#include <gtest/gtest.h>

namespace {

UINT Notify(Installer& installer, UINT notification, const void* param1)
{
    return Installer::QueueCallback(&installer, notification, reinterpret_cast<UINT_PTR>(param1), 0);
}

std::string ReadAll(const std::string& path)
{
    UniqueFile file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                0, nullptr));
    std::string text;
    char buffer[4096];
    DWORD read = 0;
    while (file && ReadFile(file.get(), buffer, sizeof buffer, &read, nullptr) && read > 0)
        text.append(buffer, read);
    return text;
}

} // namespace

TEST(BackupWayTest, OnlyAPlainFileThatCannotCarryAVersionGoesAside)
{
    const DWORD kPlain = FILE_ATTRIBUTE_ARCHIVE;
    struct Case {
        const char* name;
        bool systemFile;
        DWORD attributes;
        bool programHeader;
        BackupWay way;
        bool headerRead;
    } cases[] = {
        {"plain data", false, kPlain, false, BackupWay::kMoveAside, true},
        {"normal attribute", false, FILE_ATTRIBUTE_NORMAL, false, BackupWay::kMoveAside, true},
        {"program or library", false, kPlain, true, BackupWay::kCopy, true},
        {"listed system file", true, kPlain, false, BackupWay::kCopy, false},
        {"read-only", false, kPlain | FILE_ATTRIBUTE_READONLY, false, BackupWay::kCopy, false},
        {"hidden", false, kPlain | FILE_ATTRIBUTE_HIDDEN, false, BackupWay::kCopy, false},
        {"system attribute", false, kPlain | FILE_ATTRIBUTE_SYSTEM, false, BackupWay::kCopy, false},
        {"a folder", false, FILE_ATTRIBUTE_DIRECTORY, false, BackupWay::kCopy, false},
        {"attributes unknown", false, INVALID_FILE_ATTRIBUTES, false, BackupWay::kCopy, false},
    };
    for (const Case& c : cases) {
        bool read = false;
        BackupWay way = ChooseBackupWay(c.systemFile, c.attributes, [&] {
            read = true;
            return c.programHeader;
        });
        EXPECT_EQ(c.way, way) << c.name;
        EXPECT_EQ(c.headerRead, read) << c.name;
    }
}

TEST(BackupWayTest, ProgramHeadersAreTheFirstTwoBytes)
{
    Distribution dist;
    struct Case {
        const char* name;
        std::string bytes;
        bool program;
    } cases[] = {
        {"mz.bin", "MZ\x90\x00 rest of a program", true},
        {"zm.bin", "ZM old variant", true},
        {"text.txt", "an MZ not at the start", false},
        {"lower.bin", "mz", false},
        {"one.bin", "M", false},
        {"empty.bin", "", false},
    };
    for (const Case& c : cases) {
        WriteBytes(dist.Target(c.name), c.bytes);
        EXPECT_EQ(c.program, BeginsLikeProgram(dist.Target(c.name))) << c.name;
    }
    EXPECT_TRUE(BeginsLikeProgram(dist.Target("missing.bin"))) << "a file that cannot be read counts as a program";
    EXPECT_TRUE(BeginsLikeProgram(ProgramFolderFile("eq_version1.dll")));
}

TEST(BackupWayTest, APlainTargetIsMovedAsideAndAProgramIsCopied)
{
    Distribution dist;
    const std::string program = ReadBytes(ProgramFolderFile("eq_version1.dll"));
    ASSERT_FALSE(program.empty());
    std::string plain = dist.Target("data.dat"), library = dist.Target("lib.dll");
    WriteBytes(plain, "old data");
    WriteBytes(library, program);
    const DWORD plainAttributes = GetFileAttributesA(plain.c_str());
    auto installer = dist.MakeInstaller();
    std::string journal = dist.Root() + "\\run.journal";
    ASSERT_TRUE(installer->m_journal.Begin(journal, "test"));
    installer->PrepareInstallation();

    // The plain file itself becomes its backup; the library is copied and stays for the
    // platform's version comparison.
    struct Step {
        std::string target;
        bool stays;
    } steps[] = {{plain, false}, {library, true}};
    for (const Step& step : steps) {
        std::string source = "C:\\src\\" + step.target.substr(step.target.rfind('\\') + 1);
        FILEPATHS_A paths = {step.target.c_str(), source.c_str(), 0, 0};
        EXPECT_EQ(static_cast<UINT>(FILEOP_DOIT), Notify(*installer, SPFILENOTIFY_STARTCOPY, &paths));
        EXPECT_EQ(step.stays, Exists(step.target)) << step.target;
        WriteBytes(step.target, "new"); // the platform's copy
        Notify(*installer, SPFILENOTIFY_ENDCOPY, &paths);
    }
    EXPECT_EQ("new", ReadBytes(plain));
    EXPECT_EQ("old data", ReadBytes(plain + ".backup"));
    EXPECT_EQ("new", ReadBytes(library));
    EXPECT_EQ(program, ReadBytes(library + ".backup"));
    ASSERT_EQ(2u, installer->m_backups.size());
    EXPECT_EQ(plain, installer->m_backups[0].strFile);
    EXPECT_EQ(plain + ".backup", installer->m_backups[0].strBackup);
    EXPECT_EQ(plainAttributes, installer->m_backups[0].dwAttributes);
    EXPECT_TRUE(installer->m_pQueue->createdFiles.empty());

    // The log cannot tell the two ways apart.
    std::string log = ReadLog(dist.LogPath());
    for (const std::string& target : {plain, library}) {
        std::string source = "C:\\src\\" + target.substr(target.rfind('\\') + 1);
        EXPECT_NE(std::string::npos,
                  log.find("Started a copy operation.\n>> copy (overwrite)\tBackup " + target + " -> " + target +
                           ".backup\n \"" + source + "\"  ->  \"" + target + "\"\n"))
            << log;
    }
    // The journal knew of the rename before it happened, and of its end; read as a killed run
    // leaves it.
    installer.reset();
    std::string text = ReadAll(journal);
    size_t moving = text.find("moving\t" + plain + "\t" + plain + ".backup\t");
    size_t saving = text.find("saving\t" + library + "\t" + library + ".backup\r\n");
    EXPECT_NE(std::string::npos, moving) << text;
    EXPECT_NE(std::string::npos, saving) << text;
    EXPECT_LT(moving, text.find("backup\t" + plain + "\t")) << text;
    DeleteFileA(journal.c_str());
}

TEST(BackupWayTest, AMovedTargetWhoseCopyDidNotHappenGetsItsFileBack)
{
    struct Case {
        const char* name;
        UINT ending;      // the notification that follows the start of the copy
        DWORD error;      // in the end-of-copy record
        bool copyWritten; // whether the platform wrote the new file
        const char* expected;
    } cases[] = {
        {"copied", SPFILENOTIFY_ENDCOPY, 0, true, "new"},
        {"skipped after an error", SPFILENOTIFY_ENDCOPY, ERROR_DISK_FULL, false, "old"},
        {"failed with a half copy", SPFILENOTIFY_ENDCOPY, ERROR_DISK_FULL, true, "old"},
        {"skipped without an end", SPFILENOTIFY_ENDQUEUE, 0, false, "old"},
        {"copied, the queue ends", SPFILENOTIFY_ENDQUEUE, 0, true, "new"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Distribution dist;
        std::string target = dist.Target("data.dat");
        WriteBytes(target, "old");
        auto installer = dist.MakeInstaller();
        installer->PrepareInstallation();
        FILEPATHS_A paths = {target.c_str(), "C:\\src\\data.dat", 0, 0};
        Notify(*installer, SPFILENOTIFY_STARTCOPY, &paths);
        ASSERT_FALSE(Exists(target)) << "moved aside";
        if (c.copyWritten)
            WriteBytes(target, "new");
        paths.Win32Error = c.error;
        Notify(*installer, c.ending, &paths);
        EXPECT_EQ(c.expected, ReadBytes(target));
        // The backup is where a copied one would be, for the run's end to delete or restore.
        EXPECT_EQ("old", ReadBytes(target + ".backup"));
        ASSERT_EQ(1u, installer->m_backups.size());
    }
}

TEST(BackupWayTest, AMoveThatCannotBeMadeFallsBackToACopy)
{
    Distribution dist;
    std::string target = dist.Target("held.dat");
    WriteBytes(target, "old");
    auto installer = dist.MakeInstaller();
    installer->PrepareInstallation();
    {
        // Readers that do not let the file be renamed or deleted.
        UniqueFile reader(
            CreateFileA(target.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(reader);
        FILEPATHS_A paths = {target.c_str(), "C:\\src\\held.dat", 0, 0};
        EXPECT_EQ(static_cast<UINT>(FILEOP_DOIT), Notify(*installer, SPFILENOTIFY_STARTCOPY, &paths));
    }
    EXPECT_EQ("old", ReadBytes(target));
    EXPECT_EQ("old", ReadBytes(target + ".backup"));
    ASSERT_EQ(1u, installer->m_backups.size());
    EXPECT_EQ(target + ".backup", installer->m_backups[0].strBackup);
    EXPECT_EQ(std::string::npos, ReadLog(dist.LogPath()).find("Can't backup"));
}

TEST(BackupWayTest, JournalTellsARenameThatHappenedFromOneThatDidNot)
{
    Distribution dist;
    std::string path = dist.Root() + "\\run.journal";
    {
        RunJournal journal;
        ASSERT_TRUE(journal.Begin(path, "setup type 32"));
        journal.BackupMoving(BackupEntry{"D:\\P\\done.dat", "D:\\P\\done.dat.backup", FILE_ATTRIBUTE_ARCHIVE});
        journal.BackupMade(BackupEntry{"D:\\P\\done.dat", "D:\\P\\done.dat.backup", FILE_ATTRIBUTE_ARCHIVE});
        journal.BackupMoving(BackupEntry{"D:\\P\\taken.dat", "D:\\P\\taken.dat.backup", FILE_ATTRIBUTE_ARCHIVE});
        journal.CopyNameReleased("D:\\P\\taken.dat.backup");
        journal.BackupMoving(BackupEntry{"D:\\P\\cut.dat", "D:\\P\\cut.dat.backup", FILE_ATTRIBUTE_ARCHIVE});
    } // killed: the file stays as it is
    JournalContents c;
    ASSERT_TRUE(ParseJournal(ReadAll(path), c));
    ASSERT_EQ(1u, c.backups.size());
    EXPECT_EQ("D:\\P\\done.dat.backup", c.backups[0].strBackup);
    ASSERT_EQ(1u, c.unfinishedMoves.size());
    EXPECT_EQ("D:\\P\\cut.dat", c.unfinishedMoves[0].strFile);
    EXPECT_EQ("D:\\P\\cut.dat.backup", c.unfinishedMoves[0].strBackup);
    EXPECT_EQ(static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE), c.unfinishedMoves[0].dwAttributes);
    EXPECT_TRUE(c.unfinishedBackups.empty()) << "a moved file is never deleted as a half copy";
}

TEST(BackupWayTest, ARunKilledJustAfterARenameGetsTheFileBackAtTheNextStart)
{
    // Killed between the rename and its journal record: once with the new file half written, once
    // before the copy began, and once before the rename itself.
    struct Case {
        const char* name;
        bool renamed;
        const char* halfCopy; // nullptr: no new file yet
    } cases[] = {
        {"during the copy", true, "half of the n"},
        {"before the copy", true, nullptr},
        {"before the rename", false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Distribution dist;
        std::string target = dist.Target("data.dat"), backup = target + ".backup";
        WriteBytes(target, "the original");
        std::string path = RunJournal::PathFor("Move Test");
        ASSERT_FALSE(path.empty());
        {
            RunJournal journal;
            ASSERT_TRUE(journal.Begin(path, "setup type 32"));
            journal.BackupMoving(BackupEntry{target, backup, GetFileAttributesA(target.c_str())});
            if (c.renamed) {
                ASSERT_TRUE(MoveFileA(target.c_str(), backup.c_str()));
            }
            if (c.halfCopy)
                WriteBytes(target, c.halfCopy);
        }
        SetupLog log;
        log.Open(dist.LogPath().c_str(), false);
        RecoverUnfinishedRuns(log);
        log.Close();
        EXPECT_EQ("the original", ReadBytes(target));
        EXPECT_FALSE(Exists(backup));
        EXPECT_FALSE(Exists(path)) << "the journal is done with";
        if (c.renamed) {
            EXPECT_NE(std::string::npos, ReadLog(dist.LogPath()).find("\t[+] " + backup + " -> " + target + "\n"))
                << ReadLog(dist.LogPath());
        }
    }
}
