#include "RemovalFixtures.h"

#include "base/SafeMode.h"
#include "base/Handles.h"
#include "base/FolderRemoval.h"

#include <gtest/gtest.h>

namespace {
// Everything the standard tree holds, below the folder "p".
const std::vector<std::string> kTree = {"p",          "p\\notes.txt", "p\\Setup.exe",     "p\\Setup.log",
                                        "p\\sub",     "p\\sub\\a.txt", "p\\sub\\deeper",   "p\\sub\\deeper\\b.txt",
                                        "p\\empty"};

void MakeTree(const Scratch& dir)
{
    dir.MakeFolder("p\\empty");
    dir.MakeFolder("p\\sub\\deeper");
    for (const auto& path : kTree)
        if (path.find('.') != std::string::npos)
            dir.Write(path, path);
    SetFileAttributesA(dir.File("p\\notes.txt").c_str(), FILE_ATTRIBUTE_READONLY);
    SetFileAttributesA(dir.File("p\\sub\\deeper\\b.txt").c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN);
}

std::vector<std::string> Survivors(const Scratch& dir)
{
    std::vector<std::string> left;
    for (const auto& path : kTree)
        if (Exists(dir.File(path)))
            left.push_back(path);
    return left;
}

std::string Names(const std::vector<std::string>& paths)
{
    std::string text;
    for (const auto& p : paths)
        text += p + " ";
    return text;
}
} // namespace

TEST(RemoveFolderTreeTest, FlagsAndExclusions)
{
    struct Case {
        unsigned flags;
        std::vector<std::string> excluded;
        bool result;
        std::vector<std::string> left;
    } cases[] = {
        {31, {}, true, {}}, // read-only and hidden files go too
        {30, {}, true, {"p"}},
        // The running program survives with the folders that lead to it.
        {30, {"p\\Setup.exe"}, true, {"p", "p\\Setup.exe"}},
        {31, {"p\\sub\\deeper\\b.txt"}, true, {"p", "p\\sub", "p\\sub\\deeper", "p\\sub\\deeper\\b.txt"}},
        // The current log keeps the folder itself.
        {31, {"p\\Setup.log", "p\\Setup.exe"}, true, {"p", "p\\Setup.exe", "p\\Setup.log"}},
        {31, {"p"}, true, kTree},
        // An excluded folder is left whole.
        {31, {"p\\sub"}, true, {"p", "p\\sub", "p\\sub\\a.txt", "p\\sub\\deeper", "p\\sub\\deeper\\b.txt"}},
        // Folders only (13 and 13 going on): a folder with files fails.
        {13 | 16, {}, false, {"p", "p\\notes.txt", "p\\Setup.exe", "p\\Setup.log", "p\\sub", "p\\sub\\a.txt",
                              "p\\sub\\deeper", "p\\sub\\deeper\\b.txt"}},
        // Files of this folder only.
        {2, {}, true, {"p", "p\\sub", "p\\sub\\a.txt", "p\\sub\\deeper", "p\\sub\\deeper\\b.txt", "p\\empty"}},
        // Without descending, only empty sub-folders go; the ordinary removal fails on the others.
        {2 | 4 | 16, {}, false, {"p", "p\\sub", "p\\sub\\a.txt", "p\\sub\\deeper", "p\\sub\\deeper\\b.txt"}},
        {2 | 4 | 16, {"p\\sub\\a.txt"}, true, {"p", "p\\sub", "p\\sub\\a.txt", "p\\sub\\deeper", "p\\sub\\deeper\\b.txt"}},
    };
    for (const auto& c : cases) {
        Scratch dir;
        MakeTree(dir);
        std::vector<std::string> excluded;
        for (const auto& e : c.excluded)
            excluded.push_back(dir.File(e));
        bool result = RemoveFolderTree(dir.File("p"), c.flags, FolderExclusions(excluded));
        std::string label = std::to_string(c.flags) + " excluding " + Names(c.excluded);
        EXPECT_EQ(result, c.result) << label;
        EXPECT_EQ(Names(Survivors(dir)), Names(c.left)) << label;
    }
}

TEST(RemoveFolderTreeTest, ExcludedRunningProgramIsNotTouched)
{
    Scratch dir;
    MakeTree(dir);
    // Held open as a running program is: deleting it would fail and fail the removal.
    UniqueFile running(CreateFileA(dir.File("p\\Setup.exe").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(running);
    EXPECT_TRUE(RemoveFolderTree(dir.File("p"), 30, FolderExclusions({dir.File("P\\SETUP.EXE")})));
    EXPECT_EQ(Names(Survivors(dir)), Names({"p", "p\\Setup.exe"}));
}

TEST(RemoveFolderTreeTest, FailureStopsTheWalkUnlessBit16)
{
    for (unsigned flags : {31u, 15u}) {
        Scratch dir;
        std::vector<std::string> names = {"a.txt", "b.txt", "c.txt", "d.txt"};
        for (const auto& n : names)
            dir.Write("p\\" + n, n);
        // The file that is listed first is the one that cannot be deleted.
        WIN32_FIND_DATAA entry;
        std::string first;
        {
            UniqueFindHandle find(FindFirstFileA(dir.File("p\\*.*").c_str(), &entry));
            ASSERT_TRUE(find);
            do
                first = entry.cFileName;
            while ((first == "." || first == "..") && FindNextFileA(find.get(), &entry));
        }
        UniqueFile locked(CreateFileA(dir.File("p\\" + first).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(locked);

        bool goOn = (flags & kRemoveContinue) != 0;
        EXPECT_FALSE(RemoveFolderTree(dir.File("p"), flags, FolderExclusions())) << flags;
        for (const auto& n : names)
            EXPECT_EQ(Exists(dir.File("p\\" + n)), n == first || !goOn) << flags << " " << n << " first " << first;
        EXPECT_TRUE(Exists(dir.File("p")));
    }
}

TEST(RemoveFolderTreeTest, SafeModeAsksFirst)
{
    UniqueHandle safeMode(CreateMutexA(nullptr, FALSE, kSafeModeMutexName));
    ASSERT_TRUE(safeMode);
    for (int answer : {IDNO, IDYES}) {
        Scratch dir;
        MakeTree(dir);
        MessageBoxAnswerer answers({answer});
        bool result = RemoveFolderTree(dir.File("p"), kRemoveAll, FolderExclusions());
        auto seen = answers.SeenBoxes();
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].caption, "SAFE MODE");
        EXPECT_EQ(seen[0].text, "SetupRemoveDirectory \"" + dir.File("p") + "\" ?");
        EXPECT_EQ(result, answer == IDYES);
        EXPECT_EQ(Names(Survivors(dir)), answer == IDYES ? "" : Names(kTree));
    }
}

TEST(IsFolderEmptyTest, OnlyExcludedPathsAndTheirFolders)
{
    struct Case {
        std::vector<std::string> excluded;
        bool empty;
    } cases[] = {
        {{}, false},
        {{"p\\Setup.exe"}, false},
        {{"p"}, true},
        {{"p\\notes.txt", "p\\Setup.exe", "p\\Setup.log", "p\\sub"}, false}, // "empty" is content
    };
    for (const auto& c : cases) {
        Scratch dir;
        MakeTree(dir);
        std::vector<std::string> excluded;
        for (const auto& e : c.excluded)
            excluded.push_back(dir.File(e));
        EXPECT_EQ(IsFolderEmpty(dir.File("p"), FolderExclusions(excluded)), c.empty) << Names(c.excluded);
    }
    Scratch dir;
    dir.MakeFolder("q\\lead\\to");
    dir.Write("q\\lead\\to\\Setup.exe", "x");
    EXPECT_TRUE(IsFolderEmpty(dir.File("q"), FolderExclusions({dir.File("q\\lead\\to\\Setup.exe")})));
    EXPECT_TRUE(IsFolderEmpty(dir.MakeFolder("nothing"), FolderExclusions()));
    EXPECT_FALSE(IsFolderEmpty(dir.File("missing"), FolderExclusions()));
}
