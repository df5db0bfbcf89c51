#include "Distribution.h"

#include "base/Handles.h"
#include "engine/ExistingFiles.h"
#include "engine/FilePathsText.h"
#include "engine/MediaLoopGuard.h"
#include "engine/SystemFileNames.h"

#include <gtest/gtest.h>

namespace {
std::wstring Wide(const std::string& utf8)
{
    int n = MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, nullptr, 0);
    std::wstring w(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, &w[0], n);
    w.resize(static_cast<size_t>(n - 1));
    return w;
}
} // namespace

TEST(FilePathsTextTest, TellsWideRecordsFromAnsiOnes)
{
    struct Case {
        const char* utf8;
        bool wide;
    } cases[] = {
        {"C:\\Program Files\\a.dll", false},
        {"C:\\Program Files\\a.dll", true},
        {"\\\\server\\share\\b.dll", false},
        {"\\\\server\\share\\b.dll", true},
        {"C:\\Папка\\Файл.dll", false},
        {"C:\\Папка\\Файл.dll", true},
    };
    for (const Case& c : cases) {
        std::string ansi = Utf8ToAnsi(c.utf8);
        std::wstring wide = Wide(c.utf8);
        const void* record = c.wide ? static_cast<const void*>(wide.c_str()) : ansi.c_str();
        EXPECT_EQ(c.wide, LooksLikeWideText(record)) << c.utf8;
        EXPECT_EQ(ansi, NarrowPathText(record)) << c.utf8 << (c.wide ? " (wide)" : " (ansi)");
    }
    EXPECT_FALSE(LooksLikeWideText(nullptr));
    EXPECT_FALSE(LooksLikeWideText(""));
    EXPECT_EQ("", NarrowPathText(nullptr));
    EXPECT_EQ("", NarrowPathText(L""));
}

TEST(MediaLoopGuardTest, OnlyARequestRepeatedAfterItsCopyStartedIsALoop)
{
    // Events: 'm' need media for source "s", 'n' need media for "t", 'c' start copy, 'e' copy ended.
    struct Case {
        const char* events;
        const char* loops; // '1' where the event is reported as a loop
    } cases[] = {
        {"mcm", "001"},          // Wine's loop for a missing first file
        {"mcmcm", "00100"},      // after a reported loop a retry starts a fresh round
        {"mcmcmcm", "0010001"},  // which is reported once it loops again
        {"mcecm", "00000"},      // the copy ended: the same medium again is no loop
        {"mcnm", "0000"},        // another source in between
        {"mm", "00"},            // asked twice before any copy
        {"cm", "00"},            // a copy without a request
    };
    for (const Case& c : cases) {
        MediaLoopGuard guard;
        std::string seen;
        for (const char* e = c.events; *e; ++e) {
            bool loop = false;
            std::string target;
            if (*e == 'm')
                loop = guard.OnNeedMedia("C:\\src\\s.txt", &target);
            else if (*e == 'n')
                loop = guard.OnNeedMedia("C:\\src\\t.txt", &target);
            else if (*e == 'c')
                guard.OnStartCopy("C:\\dst\\s.txt");
            else
                guard.OnCopyEnded();
            seen += loop ? '1' : '0';
            if (loop) {
                EXPECT_EQ("C:\\dst\\s.txt", target) << c.events;
            }
        }
        EXPECT_EQ(c.loops, seen) << c.events;
    }
}

TEST(SystemFileNamesTest, NameKeyIsLowerCaseNameWithoutFolder)
{
    struct Case {
        const char* path;
        const char* key;
    } cases[] = {
        {"C:\\WINDOWS\\system32\\ATL.DLL", "atl.dll"},
        {"atl.dll", "atl.dll"},
        {"sub/Msvcrt.Dll", "msvcrt.dll"},
        {"C:\\Папка\\ФАЙЛ.DLL", "файл.dll"},
        {"C:\\dir\\", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Utf8ToAnsi(c.key), SystemFileNames::NameKey(Utf8ToAnsi(c.path))) << c.path;
}

TEST(SystemFileNamesTest, ListedNamesMatchByNameAndExtensionIgnoringCase)
{
    Distribution dist;
    dist.WriteScript({}, "[Copy.files.System]\nATL.DLL\nsys\\Msvcrt.dll,extra\nФайл.dll\n");
    UniqueInf script(SetupOpenInfFileA((dist.Root() + "\\setup.inf").c_str(), nullptr, INF_STYLE_WIN4, nullptr));
    ASSERT_TRUE(script);
    SystemFileNames names;
    names.Load(script.get(), "Copy.files.System");
    struct Case {
        const char* path;
        bool listed;
    } cases[] = {
        {"C:\\WINDOWS\\system32\\atl.dll", true},
        {"D:\\other\\ATL.dll", true},
        {"C:\\x\\MSVCRT.DLL", true},
        {"C:\\x\\файл.DLL", true},
        {"C:\\x\\atl.dll.backup", false},
        {"C:\\x\\atl", false},
        {"C:\\x\\extra", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.listed, names.Contains(Utf8ToAnsi(c.path))) << c.path;

    SystemFileNames none;
    none.Load(script.get(), "No such section");
    EXPECT_TRUE(none.Empty());
    EXPECT_FALSE(none.Contains("C:\\WINDOWS\\system32\\atl.dll"));
}

TEST(ExistingFilesTest, FoldersAreListedOnceAndFollowTheCommitsCopies)
{
    Distribution dist;
    WriteBytes(dist.Target("Present.TXT"), "x");
    WriteBytes(dist.Target("a long file name.text"), "x");
    ExistingFiles files;
    struct Case {
        std::string path;
        bool exists;
    } before[] = {
        {dist.Target("present.txt"), true},
        {dist.Target("PRESENT.txt"), true},
        {dist.Target("a long file name.text"), true},
        {dist.Target("absent.txt"), false},
        {dist.Target("new\\inner.txt"), false}, // the folder is not there yet
    };
    for (const Case& c : before)
        EXPECT_EQ(c.exists, files.Exists(c.path)) << c.path;

    // Listed once: a file made behind its back is not seen, the commit's own copies are.
    WriteBytes(dist.Target("behind.txt"), "x");
    EXPECT_FALSE(files.Exists(dist.Target("behind.txt")));
    files.Add(dist.Target("Absent.txt"));
    files.Add(dist.Target("new\\inner.txt"));
    EXPECT_TRUE(files.Exists(dist.Target("absent.txt")));
    EXPECT_TRUE(files.Exists(dist.Target("new\\INNER.txt")));
    // A folder never asked about before is listed when first asked.
    CreateDirectoryA(dist.Target("later").c_str(), nullptr);
    WriteBytes(dist.Target("later\\x.txt"), "x");
    EXPECT_TRUE(files.Exists(dist.Target("later\\X.TXT")));
}

TEST(ExistingFilesTest, EachFileIsMarkedOnceWithoutBeingTakenForExisting)
{
    Distribution dist;
    WriteBytes(dist.Target("Present.TXT"), "x");
    ExistingFiles files;
    struct Case {
        std::string path;
        bool exists;
    } cases[] = {
        {dist.Target("present.txt"), true},
        {dist.Target("absent.txt"), false},
        {dist.Target("new\\inner.txt"), false}, // the folder is not there yet
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(files.IsTouched(c.path)) << c.path;
        EXPECT_TRUE(files.MarkTouched(c.path)) << c.path;
        EXPECT_FALSE(files.MarkTouched(c.path)) << "marked once: " << c.path;
        EXPECT_TRUE(files.IsTouched(c.path)) << c.path;
        EXPECT_EQ(c.exists, files.Exists(c.path)) << "a mark says nothing of existence: " << c.path;
    }
    EXPECT_FALSE(files.MarkTouched(dist.Target("PRESENT.txt"))) << "names compare without regard to case";
    EXPECT_FALSE(files.IsTouched(dist.Target("other.txt")));
}
