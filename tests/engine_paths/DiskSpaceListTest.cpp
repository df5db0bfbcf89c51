#include "Distribution.h"

#include "components/DiskSpaceRules.h"

#include <gtest/gtest.h>

namespace {
TEST(DiskSpaceRulesTest, DriveOfPath)
{
    struct Case {
        const char* path;
        const char* drive;
    } cases[] = {
        {"c:\\x\\y.dll", "C:"}, {"C:", "C:"}, {"d:", "D:"}, {"\\\\srv\\Share\\x", "\\\\SRV\\SHARE"},
        {"\\\\srv\\share", "\\\\SRV\\SHARE"}, {"\\\\srv", ""}, {"\\\\\\x", ""}, {"rel\\x", ""}, {"", ""},
        {"1:\\x", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DriveOfPath(c.path), c.drive) << c.path;
}

TEST(DiskSpaceRulesTest, ClusterRounding)
{
    struct Case {
        long long bytes;
        unsigned long cluster;
        long long rounded;
    } cases[] = {{0, 4096, 0},        {1, 4096, 4096}, {4096, 4096, 4096}, {4097, 4096, 8192},
                 {5, 0, 5},           {5, 1, 5},       {513, 512, 1024},   {5000000000LL, 4096, 5000003584LL}};
    for (const Case& c : cases)
        EXPECT_EQ(RoundUpToCluster(c.bytes, c.cluster), c.rounded) << c.bytes << " / " << c.cluster;
}

TEST(DiskSpaceRulesTest, CopyAndDeleteRequirements)
{
    EXPECT_EQ(CopyRequirement(100, -1, 4096), 4096);
    EXPECT_EQ(CopyRequirement(100, 9000, 4096), -8192);
    EXPECT_EQ(CopyRequirement(9000, 100, 4096), 8192);
    EXPECT_EQ(CopyRequirement(5000, 4000, 4096), 4096);
    EXPECT_EQ(CopyRequirement(5000, 4000, 1), 1000);
    EXPECT_EQ(CopyRequirement(-1, -1, 4096), 0);
    EXPECT_EQ(CopyRequirement(-1, 10, 1), -10);
    EXPECT_EQ(DeleteRequirement(-1, 4096), 0);
    EXPECT_EQ(DeleteRequirement(0, 4096), 0);
    EXPECT_EQ(DeleteRequirement(3000, 4096), -4096);
    EXPECT_EQ(DeleteRequirement(3000, 1), -3000);
}

TEST(DiskSpaceRulesTest, FileListItems)
{
    FileListItem single = ParseFileListItem("@readme.txt");
    EXPECT_TRUE(single.bSingleFile);
    EXPECT_EQ(single.strName, "readme.txt");
    FileListItem list = ParseFileListItem("AppFiles");
    EXPECT_FALSE(list.bSingleFile);
    EXPECT_EQ(list.strName, "AppFiles");
}

TEST(DiskSpaceRulesTest, ClusterFreeBytesIsLimitedTo32Bits)
{
    EXPECT_EQ(ClusterFreeBytes(8, 512, 100), 409600u);
    EXPECT_EQ(ClusterFreeBytes(64, 512, 0x100000), 0xFFFFFFFFull);
    EXPECT_EQ(ClusterFreeBytes(1, 1, 0xFFFFFFFF), 0xFFFFFFFFull);
    EXPECT_EQ(ClusterFreeBytes(8, 512, 0), 0u);
}

TEST(DiskFreeSpaceTest, AgreesWithTheSystemAndFailsForAMissingDrive)
{
    ULONGLONG bytes = 0;
    ASSERT_TRUE(DiskFreeSpace("C:\\", bytes));
    ULARGE_INTEGER available, total, free;
    ASSERT_TRUE(GetDiskFreeSpaceExA("C:\\", &available, &total, &free));
    // Other programs write to the same disk meanwhile.
    long long difference = static_cast<long long>(bytes) - static_cast<long long>(available.QuadPart);
    EXPECT_LT(difference < 0 ? -difference : difference, 256LL << 20);
    EXPECT_GT(bytes, 0u);
    EXPECT_FALSE(DiskFreeSpace("Q:\\", bytes));
}

// setup.inf copies one file of the distribution's root; app.inf copies four files into its folder
// and a sub-folder (one of them replacing a larger file, one under another source name, one
// compressed with its size in the script); old.inf deletes one existing file and one missing one.
struct Product {
    Distribution dist;
    std::string dest;
    Installer installer;
    Component* app = nullptr;
    Component* old = nullptr;
    long long cluster = 1;

    long long R(long long bytes) const { return (bytes + cluster - 1) / cluster * cluster; }
    // What each section needs, with the targets that `Product` puts in place.
    long long RootInstall() const { return R(700); }
    long long AppInstall() const { return R(10000) + (R(100) - R(9000)) + R(5000) + R(6000); }
    long long AppInstallFresh() const { return R(10000) + R(100) + R(5000) + R(6000); }
    long long OldUninstall() const { return -R(3000); }

    explicit Product(bool targets = true)
    {
        const char* dirs = "[DestinationDirs]\r\nDefaultDestDir=65600\r\nAppFiles=65600\r\nSubFiles=65600,Bin\r\n";
        dist.WriteScript("setup.inf", "[Settings]\r\nSubDirectory=Prod\r\n[Components]\r\napp.inf=App,0\r\nold.inf=Old,0\r\n"
                                      "[DestinationDirs]\r\nDefaultDestDir=65600\r\n"
                                      "[DefaultInstall]\r\nCopyFiles=@readme.txt\r\n");
        dist.WriteScript("app.inf", std::string(dirs) +
                                        "[SourceDisksNames]\r\n1=\"Disk\",,,disk1\r\n"
                                        "[SourceDisksFiles]\r\nbig.dat=1,data\r\nsmall.dat=1\r\nrenamed.dat=1\r\n"
                                        "packed.dll=1,,6000\r\n"
                                        "[DefaultInstall]\r\nCopyFiles=AppFiles\r\nCopyFiles=SubFiles\r\n"
                                        "[AppFiles]\r\nbig.dat\r\nsmall.dat\r\ntarget.dat,renamed.dat\r\n"
                                        "[SubFiles]\r\npacked.dll\r\n"
                                        "[DefaultUninstall]\r\nDelFiles=AppFiles\r\n");
        dist.WriteScript("old.inf", std::string(dirs) + "[DefaultUninstall]\r\nDelFiles=OldFiles\r\n[OldFiles]\r\n"
                                                        "o1.dat\r\no2.dat\r\n"
                                                        "[DefaultInstall]\r\nCopyFiles=@o1.dat\r\n");
        dist.Write("readme.txt", std::string(700, 'r'));
        dist.Write("disk1\\data\\big.dat", std::string(10000, 'b'));
        dist.Write("disk1\\small.dat", std::string(100, 's'));
        dist.Write("disk1\\renamed.dat", std::string(5000, 'n'));
        // Decoys where a wrong source folder or name would be looked for.
        dist.Write("big.dat", std::string(1, 'x'));
        dist.Write("disk1\\target.dat", std::string(1, 'x'));
        dest = dist.PathOf("dest");
        if (targets) {
            dist.Write("dest\\App\\small.dat", std::string(9000, 'o'));
            dist.Write("dest\\Old\\o1.dat", std::string(3000, 'o'));
        }
        CreateDirectoryA(dest.c_str(), nullptr);
        EXPECT_TRUE(dist.Load(installer));
        installer.SetDestinationPath(dest);
        app = FindComponent(installer, "app.inf");
        old = FindComponent(installer, "old.inf");
        EXPECT_TRUE(app && old);
        DWORD sectors = 0, bytes = 0, freeClusters = 0, total = 0;
        EXPECT_TRUE(GetDiskFreeSpaceA((Drive() + "\\").c_str(), &sectors, &bytes, &freeClusters, &total));
        cluster = static_cast<long long>(sectors) * bytes;
    }
    std::string Drive() const { return dest.substr(0, 2); }
    long long Space() const { return installer.SpaceRequiredOnDrive(Drive().c_str()); }
    void SetStates(unsigned root, unsigned a, unsigned o)
    {
        installer.SetSelected((root & kSelected) != 0, false);
        installer.SetInstalled((root & kInstalled) != 0, false);
        app->SetInstalled((a & kInstalled) != 0, false);
        app->SetSelected((a & kSelected) != 0, false);
        old->SetInstalled((o & kInstalled) != 0, false);
        old->SetSelected((o & kSelected) != 0, false);
    }
};
} // namespace

TEST(DiskSpaceListTest, RebuildFollowsEachComponentsAction)
{
    struct Case {
        unsigned root, app, old;
        long long (Product::*parts[3])() const;
    } cases[] = {
        {kSelected, kSelected, kInstalled, {&Product::RootInstall, &Product::AppInstall, &Product::OldUninstall}},
        {0, kSelected, 0, {&Product::AppInstall}},
        {kSelected | kInstalled, kSelected | kInstalled, kInstalled, {&Product::OldUninstall}},
        {kSelected, 0, 0, {&Product::RootInstall}},
        {0, 0, 0, {}},
    };
    for (const Case& c : cases) {
        Product p;
        p.SetStates(c.root, c.app, c.old);
        p.installer.RebuildDiskSpaceList();
        long long expected = 0;
        for (auto part : c.parts)
            if (part)
                expected += (p.*part)();
        EXPECT_EQ(p.Space(), expected) << c.root << c.app << c.old;
    }
}

TEST(DiskSpaceListTest, KnownSizesOnTheDestinationDrive)
{
    Product p;
    ASSERT_EQ(p.cluster > 0, true);
    p.SetStates(0, kSelected, 0);
    p.installer.RebuildDiskSpaceList();
    EXPECT_EQ(p.Space(), p.AppInstall());
    // The figure with the existing target is smaller by what that target already occupies.
    EXPECT_EQ(p.AppInstallFresh() - p.Space(), p.R(9000));
    // The drive in another spelling, and a drive nothing goes to.
    std::string lower = p.Drive();
    CharLowerBuffA(&lower[0], 2);
    EXPECT_EQ(p.installer.SpaceRequiredOnDrive(lower.c_str()), p.AppInstall());
    EXPECT_EQ(p.installer.SpaceRequiredOnDrive((p.Drive() + "\\").c_str()), p.AppInstall());
    EXPECT_EQ(p.installer.SpaceRequiredOnDrive("Q:"), 0);
    p.installer.FreeDiskSpaceList();
    EXPECT_FALSE(p.installer.m_pDiskSpaceList);
    EXPECT_EQ(p.Space(), 0);
}

TEST(DiskSpaceListTest, RemovalOnlyMakesTheDriveNegative)
{
    Product p;
    p.SetStates(kSelected | kInstalled, kSelected | kInstalled, kInstalled);
    p.installer.RebuildDiskSpaceList();
    EXPECT_LT(p.Space(), 0);
    EXPECT_EQ(p.Space(), -p.R(3000));
}

TEST(DiskSpaceListTest, ADestinationWithoutTheOldTargetsNeedsTheFullSizes)
{
    Product p(false);
    p.SetStates(0, kSelected, kInstalled);
    p.installer.RebuildDiskSpaceList();
    EXPECT_EQ(p.Space(), p.AppInstallFresh());
}

TEST(DiskSpaceListTest, ChangingTheDestinationMeasuresTheNewFolders)
{
    Product p;
    p.SetStates(0, kSelected, 0);
    p.installer.RebuildDiskSpaceList();
    EXPECT_EQ(p.Space(), p.AppInstall());
    p.installer.SetDestinationPath(p.dist.PathOf("other"));
    p.installer.RebuildDiskSpaceList();
    EXPECT_EQ(p.Space(), p.AppInstallFresh());
}

TEST(DiskSpaceListTest, TogglingBeforeTheListExistsChangesNothing)
{
    Product p;
    p.SetStates(0, 0, 0);
    p.app->SetSelected(true, false);
    p.app->SetSelected(false, false);
    EXPECT_FALSE(p.installer.m_pDiskSpaceList);
    EXPECT_EQ(p.Space(), 0);
    p.installer.RebuildDiskSpaceList();
    EXPECT_EQ(p.Space(), 0);
}

TEST(DiskSpaceListTest, TogglingAfterARebuildAddsAndRemovesAtOnce)
{
    Product p;
    p.SetStates(0, 0, 0);
    p.installer.RebuildDiskSpaceList();
    ASSERT_EQ(p.Space(), 0);
    p.app->SetSelected(true, false);
    EXPECT_EQ(p.Space(), p.AppInstall());
    p.app->SetSelected(true, false);
    EXPECT_EQ(p.Space(), p.AppInstall());
    p.installer.SetSelected(true, false);
    EXPECT_EQ(p.Space(), p.AppInstall() + p.RootInstall());
    p.app->SetSelected(false, false);
    EXPECT_EQ(p.Space(), p.RootInstall());
    p.app->SetSelected(false, false);
    EXPECT_EQ(p.Space(), p.RootInstall());
    // An installed component: selected keeps it (nothing), unselected removes it.
    p.old->SetInstalled(true, false);
    p.old->SetSelected(false, false);
    EXPECT_EQ(p.Space(), p.RootInstall() + p.OldUninstall());
    p.old->SetSelected(true, false);
    EXPECT_EQ(p.Space(), p.RootInstall());
}

TEST(DiskSpaceListTest, AddAndRemoveAreIdempotentPerComponentAndSection)
{
    Product p;
    DiskSpaceList list;
    std::string drive = p.Drive();
    p.installer.SetDirectoryIds();
    list.RemoveSection(*p.app, "DefaultInstall"); // never added: nothing
    EXPECT_EQ(list.SpaceRequiredOnDrive(drive.c_str()), 0);
    list.AddSection(*p.app, "DefaultInstall");
    list.AddSection(*p.app, "DefaultInstall");
    list.AddSection(*p.app, "defaultinstall");
    EXPECT_EQ(list.SpaceRequiredOnDrive(drive.c_str()), p.AppInstall());
    list.AddSection(*p.old, "DefaultUninstall");
    EXPECT_EQ(list.SpaceRequiredOnDrive(drive.c_str()), p.AppInstall() + p.OldUninstall());
    list.RemoveSection(*p.old, "DefaultInstall"); // another section of the same component
    EXPECT_EQ(list.SpaceRequiredOnDrive(drive.c_str()), p.AppInstall() + p.OldUninstall());
    list.RemoveSection(*p.app, "DefaultInstall");
    list.RemoveSection(*p.app, "DefaultInstall");
    EXPECT_EQ(list.SpaceRequiredOnDrive(drive.c_str()), p.OldUninstall());
    // Same component, other section: measured on its own.
    list.AddSection(*p.app, "DefaultUninstall");
    EXPECT_EQ(list.SpaceRequiredOnDrive(drive.c_str()), p.OldUninstall() - p.R(9000));
}

TEST(DiskSpaceListTest, ASectionIsMeasuredOnceNotOnEveryToggle)
{
    Product p;
    p.SetStates(0, kSelected, 0);
    p.installer.RebuildDiskSpaceList();
    ASSERT_EQ(p.Space(), p.AppInstall());
    p.app->SetSelected(false, false);
    // The list never looks at the disk again: the sources going away changes nothing.
    ASSERT_TRUE(DeleteFileA(p.dist.PathOf("disk1\\data\\big.dat").c_str()));
    p.app->SetSelected(true, false);
    EXPECT_EQ(p.Space(), p.AppInstall());
}
