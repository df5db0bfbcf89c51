#include "Distribution.h"
#include "engine/PendingRenames.h"

#include <gtest/gtest.h>

namespace {
OsVersion Windows98()
{
    OsVersion v;
    v.bValid = true;
    v.nPlatformId = VER_PLATFORM_WIN32_WINDOWS;
    v.nMajor = 4;
    v.nMinor = 10;
    v.nBuild = 0x040A08AE;
    return v;
}

UINT Notify(Installer& installer, UINT notification, const void* param1, UINT_PTR param2 = 0)
{
    return Installer::QueueCallback(&installer, notification, reinterpret_cast<UINT_PTR>(param1), param2);
}
} // namespace

TEST(CallbackTest, CancelLeftByWindows9xEndsTheCommit)
{
    struct Case {
        const char* name;
        OsVersion version;
        DWORD lastError;
        bool aborts;
    } cases[] = {
        {"9x, cancelled", Windows98(), ERROR_CANCELLED, true},
        {"9x, other error", Windows98(), ERROR_FILE_NOT_FOUND, false},
        {"NT, cancelled", OsVersion::Query(), ERROR_CANCELLED, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Distribution dist;
        auto installer = dist.MakeInstaller(c.version);
        installer->PrepareInstallation();
        SetLastError(c.lastError);
        UINT result = Notify(*installer, SPFILENOTIFY_STARTQUEUE, nullptr);
        EXPECT_EQ(c.aborts ? 0u : 1u, result);
        if (c.aborts) {
            EXPECT_EQ(static_cast<DWORD>(ERROR_CANCELLED), GetLastError());
            // Every later notification of the commit ends it too.
            SetLastError(0);
            EXPECT_EQ(0u, Notify(*installer, SPFILENOTIFY_STARTSUBQUEUE, nullptr));
            EXPECT_EQ(static_cast<DWORD>(ERROR_CANCELLED), GetLastError());
        }
    }
}

TEST(CallbackTest, NewerTargetIsReadFromAnsiAndWideRecords)
{
    Distribution dist;
    dist.WriteScript({}, "[Copy.files.System]\nsys.dll\nСистема.dll\n");
    auto installer = dist.MakeInstaller();
    installer->PrepareInstallation();
    struct Case {
        const char* target; // UTF-8
        bool wide;
        UINT result; // 1 overwrite, 0 keep
    } cases[] = {
        {"C:\\W\\sys.dll", false, 0},
        {"C:\\W\\sys.dll", true, 0},
        {"C:\\W\\lib.dll", false, 1},
        {"C:\\W\\lib.dll", true, 1},
        {"C:\\Папка\\система.DLL", false, 0},
        {"C:\\Папка\\система.DLL", true, 0},
        {"C:\\Папка\\другой.dll", true, 1},
    };
    for (const Case& c : cases) {
        std::string ansi = Utf8ToAnsi(c.target);
        std::wstring wide(ansi.size() + 1, L'\0');
        int n = MultiByteToWideChar(CP_ACP, 0, ansi.c_str(), -1, &wide[0], static_cast<int>(wide.size()));
        wide.resize(static_cast<size_t>(n - 1));
        FILEPATHS_A ansiRecord = {ansi.c_str(), "C:\\src\\x.dll", 0, 0};
        FILEPATHS_W wideRecord = {wide.c_str(), L"C:\\src\\x.dll", 0, 0};
        const void* record = c.wide ? static_cast<const void*>(&wideRecord) : &ansiRecord;
        EXPECT_EQ(c.result, Notify(*installer, SPFILENOTIFY_TARGETNEWER, record)) << c.target << " " << c.wide;
        std::string expected = (c.result ? "OVERWRITE: " : "SKIP: ") + ansi + "\n";
        EXPECT_NE(std::string::npos, ReadLog(dist.LogPath()).find(expected)) << c.target << " " << c.wide;
    }
}

TEST(CallbackTest, AFileIsSavedOnceAsItWasBeforeTheRun)
{
    Distribution dist;
    WriteBytes(dist.Target("kept.dll"), "original");
    auto installer = dist.MakeInstaller();
    installer->PrepareInstallation();
    std::string kept = dist.Target("kept.dll"), fresh = dist.Target("fresh.dll");
    FILEPATHS_A keptCopy = {kept.c_str(), "C:\\src\\kept.dll", 0, 0};
    FILEPATHS_A freshCopy = {fresh.c_str(), "C:\\src\\fresh.dll", 0, 0};

    // Two components bring the same files: the second copy must not save the first one's file.
    Notify(*installer, SPFILENOTIFY_STARTCOPY, &keptCopy);
    Notify(*installer, SPFILENOTIFY_STARTCOPY, &freshCopy);
    WriteBytes(kept, "first copy");
    WriteBytes(fresh, "first copy");
    Notify(*installer, SPFILENOTIFY_STARTCOPY, &keptCopy);
    Notify(*installer, SPFILENOTIFY_STARTCOPY, &freshCopy);

    ASSERT_EQ(1u, installer->m_backups.size());
    EXPECT_EQ(kept, installer->m_backups[0].strFile);
    EXPECT_EQ("original", ReadBytes(kept + ".backup"));
    EXPECT_FALSE(Exists(fresh + ".backup"));
    EXPECT_EQ(std::vector<std::string>{fresh}, installer->m_pQueue->createdFiles);
}

TEST(CallbackTest, MediaRequests)
{
    struct Case {
        const char* name;
        bool skipSystemFiles;
        const char* description;
        const char* file;
        bool skipped;
        bool atl;
    } cases[] = {
        {"system medium skipped", true, "System files", "s.dll", true, false},
        {"system medium in any case", true, "SYSTEM FILES", "s.dll", true, false},
        {"system medium wanted", false, "System files", "s.dll", false, false},
        {"other medium", true, "Main disk", "s.dll", false, false},
        {"ATL update", false, "Main disk", "ATLA.DLL", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Distribution dist;
        WriteBytes(dist.SourceFile(c.file), "x");
        auto installer = dist.MakeInstaller();
        installer->m_bSkipSystemFiles = c.skipSystemFiles;
        installer->PrepareInstallation();
        SOURCE_MEDIA_A media = {nullptr, nullptr, c.description, dist.Source().c_str(), c.file, 0};
        char newPath[MAX_PATH] = "";
        UINT result = Notify(*installer, SPFILENOTIFY_NEEDMEDIA, &media, reinterpret_cast<UINT_PTR>(newPath));
        if (c.skipped) {
            EXPECT_EQ(static_cast<UINT>(FILEOP_SKIP), result);
        }
        else
            EXPECT_NE(static_cast<UINT>(FILEOP_SKIP), result);
        EXPECT_EQ(c.atl, installer->m_bAtlUpdate);
        std::string line =
            "New media is required. SourcePath (" + dist.Source() + "), SourceFile (" + c.file + ")\n";
        std::string log = ReadLog(dist.LogPath());
        EXPECT_EQ(c.skipped, log.find(line + "Skipping system file\n") != std::string::npos);
        EXPECT_EQ(!c.skipped, log.find(line + line) != std::string::npos);
    }
}

TEST(CallbackTest, ResultsOfOtherNotifications)
{
    Distribution dist;
    auto installer = dist.MakeInstaller();
    installer->PrepareInstallation();
    std::string target = dist.Target("x.dll");
    FILEPATHS_A paths = {target.c_str(), "C:\\src\\x.dll", ERROR_ACCESS_DENIED, 0};
    struct Case {
        UINT notification;
        const char* line;
        bool checkResult;
        UINT result;
    } cases[] = {
        {SPFILENOTIFY_RENAMEERROR, "ERROR: Encountered an error while renaming a file.\n", false, 0},
        {SPFILENOTIFY_FILEOPDELAYED, "WARNING: Existing file in use. Operation delayed.\n", false, 0},
        {SPFILENOTIFY_LANGMISMATCH, "Existing target file is in a different language than the source.\n", false, 0},
        {SPFILENOTIFY_TARGETEXISTS, "Target file exists.\n", false, 0},
        {SPFILENOTIFY_STARTSUBQUEUE, "Started a copy, rename, or delete subqueue.\n", false, 0},
        {SPFILENOTIFY_ENDSUBQUEUE, "Finished a copy, rename, or delete subqueue.\n", false, 0},
        {SPFILENOTIFY_STARTRENAME,
         "Started a rename operation.\n>> rename \"C:\\src\\x.dll\"  ->  \"" /* target follows */, false, 0},
    };
    for (const Case& c : cases) {
        UINT result = Notify(*installer, c.notification, &paths);
        if (c.checkResult) {
            EXPECT_EQ(c.result, result) << c.line;
        }
        EXPECT_NE(std::string::npos, ReadLog(dist.LogPath()).find(c.line)) << c.line;
    }
}

TEST(CallbackTest, ADeletionThatFailsEndsTheCommitUnlessTheFileIsGoneOrInUse)
{
    Distribution dist;
    auto installer = dist.MakeInstaller();
    installer->PrepareInstallation();
    std::string readOnly = dist.Target("read-only.dll"), held = dist.Target("held.dll");
    WriteBytes(readOnly, "r");
    SetFileAttributesA(readOnly.c_str(), FILE_ATTRIBUTE_READONLY);
    WriteBytes(held, "h");
    struct Case {
        const char* name;
        std::string target;
        UINT error;
        UINT result;
        bool scheduled; // deleted at the next restart, which the run then needs
    } cases[] = {
        {"already gone", dist.Target("gone.dll"), ERROR_FILE_NOT_FOUND, FILEOP_SKIP, false},
        {"in use", held, ERROR_SHARING_VIOLATION, FILEOP_SKIP, true},
        {"read-only", readOnly, ERROR_ACCESS_DENIED, FILEOP_ABORT, false},
        {"other failure", dist.Target("protected.dll"), ERROR_WRITE_PROTECT, FILEOP_ABORT, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        installer->m_bRebootNeeded = false;
        installer->m_pQueue->dwAbortError = 0;
        FILEPATHS_A paths = {c.target.c_str(), nullptr, c.error, 0};
        SetLastError(0);
        EXPECT_EQ(c.result, Notify(*installer, SPFILENOTIFY_DELETEERROR, &paths));
        EXPECT_EQ(c.scheduled, installer->m_bRebootNeeded);
        if (c.result == FILEOP_ABORT) {
            EXPECT_EQ(c.error, GetLastError()) << "the commit fails with the deletion's error";
        }
        bool pending = false;
        for (const PendingRename& op : ReadPendingRenames().registry)
            pending = pending || (PendingPathKey(op.strSource) == PendingPathKey(c.target) && op.strTarget.empty());
        EXPECT_EQ(c.scheduled, pending);
    }
    SetFileAttributesA(readOnly.c_str(), FILE_ATTRIBUTE_NORMAL);
}
