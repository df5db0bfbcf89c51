#include "Distribution.h"

#include "engine/PreservedFiles.h"

#include <gtest/gtest.h>

namespace {
struct PreservedRun {
    Distribution dist;
    std::unique_ptr<Installer> installer;
    std::string top, sub;

    PreservedRun()
    {
        dist.WriteScript({});
        CreateDirectoryA(dist.Target("sub").c_str(), nullptr);
        CreateDirectoryA(dist.Target("empty").c_str(), nullptr);
        top = dist.Target("trenza.ini");
        sub = dist.Target("sub\\trenza.ini");
        WriteBytes(top, "[user]\r\ntop=1\r\n");
        WriteBytes(sub, "[user]\r\nsub=1\r\n");
        SetFileAttributesA(sub.c_str(), FILE_ATTRIBUTE_READONLY);
        installer = dist.MakeInstaller();
    }
};

std::vector<Component*> Folders(Installer& installer, const char* folder)
{
    installer.SetFolder(folder);
    return {&installer};
}
} // namespace

TEST(PreservedFilesTest, UsersCopiesComeBackAfterTheRun)
{
    PreservedRun run;
    {
        PreservedFiles preserved(*run.installer);
        preserved.Save(run.dist.Destination(), Folders(*run.installer, "sub"));
        EXPECT_EQ("[user]\r\ntop=1\r\n", ReadBytes(run.top + ".bckp"));
        EXPECT_EQ("[user]\r\nsub=1\r\n", ReadBytes(run.sub + ".bckp"));
        // The run installs its own versions.
        SetFileAttributesA(run.sub.c_str(), FILE_ATTRIBUTE_NORMAL);
        WriteBytes(run.top, "installed");
        WriteBytes(run.sub, "installed");
        preserved.Restore();
    }
    EXPECT_EQ("[user]\r\ntop=1\r\n", ReadBytes(run.top));
    EXPECT_EQ("[user]\r\nsub=1\r\n", ReadBytes(run.sub));
    EXPECT_FALSE(Exists(run.top + ".bckp"));
    EXPECT_FALSE(Exists(run.sub + ".bckp"));

    std::string log = ReadLog(run.dist.LogPath());
    std::string dst = run.dist.Destination();
    EXPECT_NE(std::string::npos, log.find("Begin backup files...\n\tin folder " + dst + "\n\t[+] " + run.top + " -> " +
                                          run.top + ".bckp\n\tin folder " + dst + "\\sub\n\t[+] " + run.sub +
                                          " -> " + run.sub + ".bckp\nEnd backup files.\n"));
    EXPECT_NE(std::string::npos, log.find("Begin restore files...\n\tin folder " + dst + "\n\t[+] " + run.top +
                                          ".bckp -> " + run.top + "\n\tin folder " + dst + "\\sub\n\t[+] " +
                                          run.sub + ".bckp -> " + run.sub + "\nEnd restore files.\n"));
}

TEST(PreservedFilesTest, FoldersWithoutTheFileAreNotRestored)
{
    PreservedRun run;
    PreservedFiles preserved(*run.installer);
    preserved.Save(run.dist.Destination(), Folders(*run.installer, "empty"));
    preserved.Restore();
    std::string log = ReadLog(run.dist.LogPath());
    std::string dst = run.dist.Destination();
    EXPECT_NE(std::string::npos, log.find("\tin folder " + dst + "\\empty\nEnd backup files.\n"));
    EXPECT_NE(std::string::npos, log.find("Begin restore files...\n\tin folder " + dst + "\n\t[+] " + run.top +
                                          ".bckp -> " + run.top + "\nEnd restore files.\n"));
}

TEST(PreservedFilesTest, AFileInUseKeepsItsSavedCopy)
{
    PreservedRun run;
    PreservedFiles preserved(*run.installer);
    preserved.Save(run.dist.Destination(), {});
    WriteBytes(run.top, "installed");
    {
        UniqueFile held(CreateFileA(run.top.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(held);
        preserved.Restore();
    }
    EXPECT_EQ("[user]\r\ntop=1\r\n", ReadBytes(run.top + ".bckp"));
    EXPECT_NE(std::string::npos, ReadLog(run.dist.LogPath())
                                     .find("Can't restore from " + run.top + ".bckp to " + run.top + "\n"));
}

TEST(PreservedFilesTest, LeavingWithoutRestoreStillRestores)
{
    PreservedRun run;
    {
        PreservedFiles preserved(*run.installer);
        preserved.Save(run.dist.Destination(), {});
        WriteBytes(run.top, "installed");
    }
    EXPECT_EQ("[user]\r\ntop=1\r\n", ReadBytes(run.top));
    EXPECT_FALSE(Exists(run.top + ".bckp"));
}
