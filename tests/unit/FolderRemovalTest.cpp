#include "base/FolderRemoval.h"

#include "TestFiles.h"

#include <windows.h>

#include <gtest/gtest.h>

namespace {
void MakeTree(const ScratchFolder& dir)
{
    CreateDirectoryA(dir.File("p").c_str(), nullptr);
    CreateDirectoryA(dir.File("p\\sub").c_str(), nullptr);
    CreateDirectoryA(dir.File("p\\empty").c_str(), nullptr);
    dir.WriteBytes("p\\setup.exe", "exe");
    dir.WriteBytes("p\\data.txt", "data");
    dir.WriteBytes("p\\sub\\deep.txt", "deep");
    SetFileAttributesA(dir.File("p\\data.txt").c_str(), FILE_ATTRIBUTE_READONLY);
}
} // namespace

TEST(FolderRemovalTest, RemoveAllKeepsExcludedFileAndItsFolders)
{
    ScratchFolder dir;
    MakeTree(dir);
    FolderExclusions keep({dir.File("P\\SETUP.EXE")});
    EXPECT_TRUE(RemoveFolderTree(dir.File("p"), kRemoveAll, keep));
    EXPECT_TRUE(FileExists(dir.File("p\\setup.exe")));
    EXPECT_FALSE(FileExists(dir.File("p\\data.txt"))); // read-only files go too
    EXPECT_FALSE(FileExists(dir.File("p\\sub")));
    EXPECT_FALSE(FileExists(dir.File("p\\empty")));
    EXPECT_TRUE(IsFolderEmpty(dir.File("p"), keep));
    EXPECT_FALSE(IsFolderEmpty(dir.File("p"), FolderExclusions()));
}

TEST(FolderRemovalTest, FoldersOnlyFlagsLeaveFiles)
{
    ScratchFolder dir;
    MakeTree(dir);
    EXPECT_FALSE(RemoveFolderTree(dir.File("p"), kRemoveSelf | kRemoveEmptySubs | kRemoveRecursive,
                                  FolderExclusions()));
    EXPECT_TRUE(FileExists(dir.File("p\\sub\\deep.txt")));
    EXPECT_TRUE(FileExists(dir.File("p\\data.txt")));
}

TEST(FolderRemovalTest, EverythingButTheFolderItself)
{
    ScratchFolder dir;
    MakeTree(dir);
    EXPECT_TRUE(RemoveFolderTree(dir.File("p"), kRemoveAll & ~kRemoveSelf, FolderExclusions()));
    EXPECT_TRUE(FileExists(dir.File("p")));
    EXPECT_TRUE(IsFolderEmpty(dir.File("p"), FolderExclusions()));
}

TEST(FolderRemovalTest, EmptyTestsAndUnlistableFolders)
{
    ScratchFolder dir;
    MakeTree(dir);
    EXPECT_TRUE(IsFolderEmpty(dir.File("p\\empty"), FolderExclusions()));
    EXPECT_FALSE(IsFolderEmpty(dir.File("nothing-here"), FolderExclusions()));
    EXPECT_FALSE(RemoveFolderTree(dir.File("nothing-here"), kRemoveAll, FolderExclusions()));
    // A folder that leads to an excluded path does not count as content.
    FolderExclusions deep({dir.File("p\\sub\\deep.txt")});
    EXPECT_TRUE(RemoveFolderTree(dir.File("p"), kRemoveAll, deep));
    EXPECT_TRUE(FileExists(dir.File("p\\sub\\deep.txt")));
    EXPECT_TRUE(IsFolderEmpty(dir.File("p"), deep));
}

TEST(FolderRemovalTest, NormalizedComparison)
{
    FolderExclusions keep({"C:\\A\\b.TXT"});
    EXPECT_TRUE(keep.IsExcluded("c:\\a\\B.txt"));
    EXPECT_FALSE(keep.IsExcluded("C:\\A\\b.txt2"));
    EXPECT_TRUE(keep.IsAncestorOfExcluded("c:\\a"));
    EXPECT_FALSE(keep.IsAncestorOfExcluded("C:\\B"));
}
