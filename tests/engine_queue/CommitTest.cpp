#include "Distribution.h"
#include "MessageBoxAnswerer.h"

#include "resources/resource.h"
#include "base/Messages.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {
const DWORD kHangLimit = 60000;

std::string CopyLine(const Distribution& dist, const std::string& name)
{
    return " \"" + dist.SourceFile(name) + "\"  ->  \"" + dist.Target(name) + "\"\n";
}

// Progress messages sent to the background window: (wParam, lParam) pairs.
std::vector<std::pair<WPARAM, LPARAM>> g_progress;

LRESULT CALLBACK ProgressWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept
{
    try {
        if (message == WM_USER + 5)
            g_progress.emplace_back(wParam, lParam);
    } catch (...) {
        // A message not recorded fails the checks on g_progress; the window still answers.
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

class ProgressWindow {
public:
    ProgressWindow()
    {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = ProgressWindowProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "EngineQueueProgress";
        RegisterClassA(&wc);
        m_window = CreateWindowA(wc.lpszClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
        g_progress.clear();
    }
    ~ProgressWindow() { DestroyWindow(m_window); }
    HWND Handle() const { return m_window; }

private:
    HWND m_window;
};
} // namespace

TEST(CommitTest, CopiesToNewPlacesAreRecordedAsCreated)
{
    Watchdog dog(kHangLimit);
    Distribution dist;
    dist.WriteScript({{"a.txt", "alpha", 1}, {"b.txt", "beta", 1}});
    auto installer = dist.MakeInstaller();
    installer->PrepareInstallation();
    ASSERT_TRUE(QueueSection(*installer));
    ASSERT_TRUE(CommitQueue(*installer));

    EXPECT_EQ("alpha", ReadBytes(dist.Target("a.txt")));
    EXPECT_EQ("beta", ReadBytes(dist.Target("b.txt")));
    EXPECT_EQ((std::vector<std::string>{dist.Target("a.txt"), dist.Target("b.txt")}),
              installer->m_pQueue->createdFiles);
    EXPECT_TRUE(installer->m_backups.empty());
    EXPECT_FALSE(Exists(dist.Target("a.txt.backup")));

    std::string log = ReadLog(dist.LogPath());
    EXPECT_NE(std::string::npos, log.find("Started enqueued file operations.\n"));
    EXPECT_NE(std::string::npos, log.find("Started a copy operation.\n>> copy" + CopyLine(dist, "a.txt")));
    EXPECT_NE(std::string::npos, log.find("Started a copy operation.\n>> copy" + CopyLine(dist, "b.txt")));
    std::string media = "New media is required. SourcePath (" + dist.Source() + "), SourceFile (a.txt)\n";
    EXPECT_NE(std::string::npos, log.find(media + media));
    EXPECT_NE(std::string::npos, log.find("Finished enqueued file operations.\n"));
}

TEST(CommitTest, CopyOverAnExistingFileSavesItFirst)
{
    Watchdog dog(kHangLimit);
    Distribution dist;
    dist.WriteScript({{"a.txt", "new", 1}, {"b.txt", "beta", 1}});
    WriteBytes(dist.Target("a.txt"), "old");
    WriteBytes(dist.Target("a.txt.backup"), "stale backup, read-only");
    SetFileAttributesA(dist.Target("a.txt.backup").c_str(), FILE_ATTRIBUTE_READONLY);
    FILETIME changed = {0x12345600u, 0x01c00000u}; // some day in 1998
    {
        UniqueFile file(CreateFileA(dist.Target("a.txt").c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0,
                                    nullptr));
        ASSERT_TRUE(file);
        ASSERT_TRUE(SetFileTime(file.get(), nullptr, nullptr, &changed));
    }
    SetFileAttributesA(dist.Target("a.txt").c_str(), FILE_ATTRIBUTE_READONLY);
    auto installer = dist.MakeInstaller();
    installer->PrepareInstallation();
    ASSERT_TRUE(QueueSection(*installer));
    ASSERT_TRUE(CommitQueue(*installer));

    // The older backup is somebody's file: it stays as it is, and the run's own takes a free name.
    const std::string backup = dist.Target("a.txt.2.backup");
    EXPECT_EQ("new", ReadBytes(dist.Target("a.txt")));
    EXPECT_EQ("old", ReadBytes(backup));
    EXPECT_EQ("stale backup, read-only", ReadBytes(dist.Target("a.txt.backup")));
    EXPECT_EQ(0u, GetFileAttributesA(backup.c_str()) & FILE_ATTRIBUTE_READONLY);
    WIN32_FILE_ATTRIBUTE_DATA saved = {};
    ASSERT_TRUE(GetFileAttributesExA(backup.c_str(), GetFileExInfoStandard, &saved));
    EXPECT_EQ(0, CompareFileTime(&changed, &saved.ftLastWriteTime)) << "the backup keeps the time of last change";
    ASSERT_EQ(1u, installer->m_backups.size());
    EXPECT_EQ(dist.Target("a.txt"), installer->m_backups[0].strFile);
    EXPECT_EQ(backup, installer->m_backups[0].strBackup);
    EXPECT_EQ(std::vector<std::string>{dist.Target("b.txt")}, installer->m_pQueue->createdFiles);

    std::string log = ReadLog(dist.LogPath());
    EXPECT_NE(std::string::npos, log.find(">> copy (overwrite)\tBackup " + dist.Target("a.txt") + " -> " + backup +
                                          "\n" + CopyLine(dist, "a.txt")));
}

TEST(CommitTest, QueuedDeletionSavesTheFileFirst)
{
    Watchdog dog(kHangLimit);
    Distribution dist;
    dist.WriteScript({{"a.txt", "alpha", 1}});
    WriteBytes(dist.Target("old.txt"), "user data");
    auto installer = dist.MakeInstaller();
    installer->PrepareInstallation();
    ASSERT_TRUE(SetupQueueDeleteA(installer->m_pQueue->hQueue.get(), dist.Destination().c_str(), "old.txt"));
    ASSERT_TRUE(CommitQueue(*installer));

    EXPECT_FALSE(Exists(dist.Target("old.txt")));
    EXPECT_EQ("user data", ReadBytes(dist.Target("old.txt.backup")));
    ASSERT_EQ(1u, installer->m_backups.size());
    EXPECT_EQ(dist.Target("old.txt"), installer->m_backups[0].strFile);
    std::string log = ReadLog(dist.LogPath());
    EXPECT_NE(std::string::npos,
              log.find("Started a delete operation.\n\tBackup " + dist.Target("old.txt") + " -> " +
                       dist.Target("old.txt.backup") + "\n>> delete \"" + dist.Target("old.txt") + "\"\n"));
}

TEST(CommitTest, CopyErrorEndsASilentCommitButNotAnInteractiveOne)
{
    struct Case {
        const char* name;
        std::vector<Distribution::File> files; // disk 0: missing from the distribution
        bool silent;
        bool committed;
        std::vector<std::string> copied;
    } cases[] = {
        // Wine asks for the medium of a missing first file again and again.
        {"first missing, silent", {{"m.txt", "", 0}, {"a.txt", "a", 1}, {"b.txt", "b", 1}}, true, false, {}},
        // Later on it reports a copy error with error 2.
        {"middle missing, silent", {{"a.txt", "a", 1}, {"m.txt", "", 0}, {"b.txt", "b", 1}}, true, false, {"a.txt"}},
        {"first missing, interactive", {{"m.txt", "", 0}, {"a.txt", "a", 1}, {"b.txt", "b", 1}}, false, true,
         {"a.txt", "b.txt"}},
        {"middle missing, interactive", {{"a.txt", "a", 1}, {"m.txt", "", 0}, {"b.txt", "b", 1}}, false, true,
         {"a.txt", "b.txt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Watchdog dog(kHangLimit);
        MessageBoxAnswerer boxes; // the platform's copy-error dialog, should one appear
        Distribution dist;
        dist.WriteScript(c.files);
        auto installer = dist.MakeInstaller();
        installer->m_bSilent = c.silent;
        installer->PrepareInstallation();
        ASSERT_TRUE(QueueSection(*installer));
        DWORD error = 0;
        EXPECT_EQ(c.committed, CommitQueue(*installer, &error));
        if (!c.committed) {
            EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), error);
        }
        EXPECT_FALSE(Exists(dist.Target("m.txt")));
        for (const char* name : {"a.txt", "b.txt"}) {
            bool expected = std::find(c.copied.begin(), c.copied.end(), name) != c.copied.end();
            EXPECT_EQ(expected, Exists(dist.Target(name))) << name;
        }
        EXPECT_NE(std::string::npos, ReadLog(dist.LogPath()).find("ERROR: Encountered an error while copying a file.\n"));
    }
}

TEST(CommitTest, ProgressGoesToTheWindowWhenThereIsOne)
{
    Watchdog dog(kHangLimit);
    Distribution dist;
    dist.WriteScript({{"a.txt", "alpha", 1}, {"b.txt", "beta", 1}});
    ProgressWindow window;
    auto installer = dist.MakeInstaller();
    installer->m_hWnd = window.Handle();
    installer->PrepareInstallation();
    ASSERT_TRUE(QueueSection(*installer));
    ASSERT_TRUE(CommitQueue(*installer));
    std::vector<std::pair<WPARAM, LPARAM>> expected = {{2, 1}, {2, 11}, {2, 11}, {2, 2}};
    EXPECT_EQ(expected, g_progress);
}

TEST(CommitTest, NewerFilesAreReplacedUnlessListedAsSystemFiles)
{
    std::string older = ReadBytes(ProgramFolderFile("eq_version1.dll"));
    std::string newer = ReadBytes(ProgramFolderFile("eq_version2.dll"));
    ASSERT_FALSE(older.empty());
    ASSERT_FALSE(newer.empty());
    ASSERT_NE(older, newer);
    OsVersion windows2000;
    windows2000.bValid = true;
    windows2000.nPlatformId = VER_PLATFORM_WIN32_NT;
    windows2000.nMajor = 5;
    windows2000.nBuild = 2195;
    for (const OsVersion& version : {OsVersion::Query(), windows2000}) {
        SCOPED_TRACE(version.nMajor);
        Watchdog dog(kHangLimit);
        Distribution dist;
        dist.WriteScript({{"lib.dll", older, 1}, {"sys.dll", older, 1}}, "[Copy.files.System]\nSYS.DLL\n");
        WriteBytes(dist.Target("lib.dll"), newer);
        WriteBytes(dist.Target("sys.dll"), newer);
        auto installer = dist.MakeInstaller(version);
        installer->PrepareInstallation();
        ASSERT_TRUE(QueueSection(*installer));
        ASSERT_TRUE(CommitQueue(*installer));

        EXPECT_EQ(older, ReadBytes(dist.Target("lib.dll")));
        EXPECT_EQ(newer, ReadBytes(dist.Target("sys.dll")));
        std::string log = ReadLog(dist.LogPath());
        EXPECT_NE(std::string::npos,
                  log.find("===== SPFILENOTIFY_TARGETNEWER ======\nOVERWRITE: " + dist.Target("lib.dll") + "\n"));
        EXPECT_NE(std::string::npos,
                  log.find("===== SPFILENOTIFY_TARGETNEWER ======\nSKIP: " + dist.Target("sys.dll") + "\n"));
        // Wine protects nothing: the file is offered to the copy as usual.
        EXPECT_EQ(std::string::npos, log.find("SKIP (WFP): "));
    }
}

TEST(CommitTest, SystemFilesMediumIsSkippedOnlyWhenAsked)
{
    for (bool skip : {true, false}) {
        SCOPED_TRACE(skip);
        Watchdog dog(kHangLimit);
        Distribution dist;
        dist.WriteScript({{"a.txt", "alpha", 1}, {"s1.dll", "one", 2}, {"s2.dll", "two", 2}});
        auto installer = dist.MakeInstaller();
        installer->m_bSkipSystemFiles = skip;
        installer->PrepareInstallation();
        ASSERT_TRUE(QueueSection(*installer));
        ASSERT_TRUE(CommitQueue(*installer));
        EXPECT_TRUE(Exists(dist.Target("a.txt")));
        EXPECT_NE(skip, Exists(dist.Target("s1.dll")));
        EXPECT_NE(skip, Exists(dist.Target("s2.dll")));
        EXPECT_EQ(skip, ReadLog(dist.LogPath()).find("Skipping system file\n") != std::string::npos);
    }
}

TEST(CommitTest, TargetInUseCannotBeSavedAndIsReplacedLater)
{
    Watchdog dog(kHangLimit);
    Distribution dist;
    dist.WriteScript({{"busy.dll", "new", 1}});
    std::string target = dist.Target("busy.dll");
    WriteBytes(target, "old");
    auto installer = dist.MakeInstaller();
    installer->PrepareInstallation();
    ASSERT_TRUE(QueueSection(*installer));
    {
        UniqueFile held(CreateFileA(target.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(held);
        // SP_COPY_IN_USE_NEEDS_REBOOT: the platform puts the copy off until the next start.
        ASSERT_TRUE(CommitQueue(*installer));
    }
    EXPECT_TRUE(installer->m_backups.empty());
    EXPECT_FALSE(Exists(target + ".backup"));
    EXPECT_TRUE(installer->m_pQueue->createdFiles.empty());
    EXPECT_NE(std::string::npos,
              ReadLog(dist.LogPath()).find(">> copy (overwrite)Can't backup from " + target + " to " + target + ".backup\n"));
}
