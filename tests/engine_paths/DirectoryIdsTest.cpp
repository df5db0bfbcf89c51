#include "Distribution.h"

#include "engine/DirectoryIds.h"

#include <gtest/gtest.h>

#include <map>

namespace {
// Every component script resolves its two ids through file lists of its own.
const char kDirs[] = "[DestinationDirs]\r\nOwn=65600\r\nDest=65601\r\nDestSub=65601,Bin\r\n";

std::string Script(const std::string& components) { return std::string(kDirs) + "[Components]\r\n" + components; }

std::string TargetOf(Component& component, const char* list)
{
    char path[MAX_PATH] = "";
    DWORD required = 0;
    if (!SetupGetTargetPathA(component.Handle(), nullptr, list, path, MAX_PATH, &required))
        return "<failed>";
    return path;
}

// setup.inf (subfolder Prod) -> client.inf (Client) -> sub.inf (\Sub) -> deep.inf (Deep\) -> leaf.inf (Leaf);
// then shared.inf with an empty folder name, the last script to get its ids.
struct Tree {
    Distribution dist;
    Installer installer;

    Tree()
    {
        dist.WriteScript("setup.inf", "[Settings]\r\nSubDirectory=Prod\r\n" +
                                          Script("client.inf=Client,0\r\nshared.inf=,0\r\n"));
        dist.WriteScript("client.inf", Script("sub.inf=\\Sub,0\r\n"));
        dist.WriteScript("sub.inf", Script("deep.inf=Deep\\,0\r\n"));
        dist.WriteScript("deep.inf", Script("leaf.inf=Leaf,0\r\n"));
        dist.WriteScript("leaf.inf", kDirs);
        dist.WriteScript("shared.inf", kDirs);
        EXPECT_TRUE(dist.Load(installer));
        EXPECT_EQ(installer.Components().size(), 6u);
    }
    Component& Get(const char* name)
    {
        Component* component = FindComponent(installer, name);
        EXPECT_TRUE(component) << name;
        return component ? *component : installer;
    }
};

std::map<std::string, std::string> ExpectedFolders(const std::string& d)
{
    return {{"setup.inf", d},
            {"client.inf", d + "\\Client"},
            {"sub.inf", d + "\\Client\\Sub"},
            {"deep.inf", d + "\\Client\\Sub\\Deep\\"},
            {"leaf.inf", d + "\\Client\\Sub\\Deep\\Leaf"},
            {"shared.inf", d}};
}
} // namespace

TEST(JoinComponentFolderTest, Rules)
{
    struct Case {
        const char* parent;
        const char* name;
        const char* folder;
    } cases[] = {
        {"C:\\Dest", "Client", "C:\\Dest\\Client"},   {"C:\\Dest\\", "Client", "C:\\Dest\\Client"},
        {"C:\\Dest/", "Client", "C:\\Dest/Client"},   {"C:\\Dest", "\\Client", "C:\\Dest\\Client"},
        {"C:\\Dest", "\\\\Client", "C:\\Dest\\\\Client"}, {"C:\\Dest", "", "C:\\Dest"},
        {"C:\\Dest\\", "", "C:\\Dest\\"},             {"", "Client", "\\Client"},
        {"", "", ""},                                 {"C:\\Dest", "A\\B\\", "C:\\Dest\\A\\B\\"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(JoinComponentFolder(c.parent, c.name), c.folder) << c.parent << " + " << c.name;
}

TEST(ReplaceAllTest, ReplacesEveryOccurrenceWithoutRescanning)
{
    EXPECT_EQ(ReplaceAll("a%1%b%1%", "%1%", "X"), "aXbX");
    EXPECT_EQ(ReplaceAll("aXa", "a", "aa"), "aaXaa");
    EXPECT_EQ(ReplaceAll("none", "%1%", "X"), "none");
    EXPECT_EQ(ReplaceAll("", "%1%", "X"), "");
    EXPECT_EQ(ReplaceAll("abc", "", "X"), "abc");
    EXPECT_EQ(PlaceholderOf(65602), "%65602%");
}

TEST(DirectoryIdsTest, FullFoldersFollowTheTreeAndTheRootTakesTheDestination)
{
    Tree t;
    EXPECT_EQ(t.installer.Folder(), "Prod");
    t.installer.SetDestinationPath("C:\\Target");
    t.installer.SetDirectoryIds();
    EXPECT_TRUE(t.installer.m_bDirIdsSet);
    EXPECT_EQ(t.installer.Folder(), "");
    for (const auto& expected : ExpectedFolders("C:\\Target"))
        EXPECT_EQ(t.Get(expected.first.c_str()).FullFolder(), expected.second) << expected.first;
}

TEST(DirectoryIdsTest, EveryScriptResolvesItsOwnFolderAndTheDestination)
{
    Tree t;
    t.installer.SetDestinationPath("C:\\Target");
    t.installer.SetDirectoryIds();
    for (const auto& expected : ExpectedFolders("C:\\Target")) {
        Component& component = t.Get(expected.first.c_str());
        t.installer.SetComponentDirectoryIds(component);
        EXPECT_EQ(TargetOf(component, "Own"), expected.second) << expected.first;
        EXPECT_EQ(TargetOf(component, "Dest"), "C:\\Target") << expected.first;
        EXPECT_EQ(TargetOf(component, "DestSub"), "C:\\Target\\Bin") << expected.first;
    }
}

// Wine keeps one set of user ids per process, so only the script given its ids last can be
// checked right after the assignment; the trees put the component of interest last.
TEST(DirectoryIdsTest, EmptyFolderNameSharesTheParentsFolder)
{
    Tree t;
    t.installer.SetDestinationPath("C:\\Target");
    t.installer.SetDirectoryIds();
    EXPECT_EQ(TargetOf(t.Get("shared.inf"), "Own"), "C:\\Target");
    EXPECT_EQ(TargetOf(t.Get("shared.inf"), "Dest"), "C:\\Target");
}

TEST(DirectoryIdsTest, NestedComponentIncludesEveryAncestor)
{
    Distribution dist;
    dist.WriteScript("setup.inf", "[Settings]\r\nSubDirectory=Prod\r\n" + Script("a.inf=A,0\r\n"));
    dist.WriteScript("a.inf", Script("b.inf=B,0\r\n"));
    dist.WriteScript("b.inf", Script("c.inf=C,0\r\n"));
    dist.WriteScript("c.inf", kDirs);
    Installer installer;
    ASSERT_TRUE(dist.Load(installer));
    installer.SetDestinationPath("D:\\Dest\\");
    installer.SetDirectoryIds();
    Component* c = FindComponent(installer, "c.inf");
    ASSERT_TRUE(c);
    EXPECT_EQ(c->FullFolder(), "D:\\Dest\\A\\B\\C");
    EXPECT_EQ(TargetOf(*c, "Own"), "D:\\Dest\\A\\B\\C");
}

TEST(DirectoryIdsTest, ComponentFolderPathNeedsNoIdsAndMatchesThem)
{
    Tree t;
    t.installer.SetDestinationPath("C:\\Target");
    // Before the ids: the root's folder slot still holds the product subfolder, which is not a level.
    ASSERT_EQ(t.installer.Folder(), "Prod");
    for (const auto& expected : ExpectedFolders("C:\\Target"))
        EXPECT_EQ(t.installer.ComponentFolderPath(t.Get(expected.first.c_str())), expected.second) << expected.first;
    t.installer.SetDirectoryIds();
    for (Component* component : t.installer.Components())
        EXPECT_EQ(t.installer.ComponentFolderPath(*component), component->FullFolder()) << component->FileName();
}

TEST(DirectoryIdsTest, DestinationIsKeptInOneSpelling)
{
    Installer installer;
    installer.SetDestinationPath("C:\\Program Files\\Morvalen\\..\\..\\Target\\");
    EXPECT_EQ(installer.DestinationPath(), "C:\\Target");
    installer.SetDestinationPath("D:\\");
    EXPECT_EQ(installer.DestinationPath(), "D:\\");
    installer.SetDestinationPath("");
    EXPECT_EQ(installer.DestinationPath(), "");
}

TEST(DirectoryIdsTest, ChangingTheDestinationAssignsTheIdsAnew)
{
    Tree t;
    t.installer.SetDestinationPath("C:\\First");
    t.installer.SetDirectoryIds();
    EXPECT_EQ(TargetOf(t.Get("shared.inf"), "Dest"), "C:\\First");

    // Up to date: nothing is assigned again, even when the field is changed behind its back.
    t.installer.m_strDestinationPath = "C:\\Sideways";
    t.installer.SetDirectoryIds();
    EXPECT_EQ(t.Get("leaf.inf").FullFolder(), "C:\\First\\Client\\Sub\\Deep\\Leaf");
    EXPECT_EQ(TargetOf(t.Get("shared.inf"), "Dest"), "C:\\First");

    t.installer.SetDestinationPath("E:\\Second");
    EXPECT_FALSE(t.installer.m_bDirIdsSet);
    // Measuring the disk space assigns them, as leaving the destination page does.
    t.installer.RebuildDiskSpaceList();
    EXPECT_TRUE(t.installer.m_bDirIdsSet);
    for (const auto& expected : ExpectedFolders("E:\\Second"))
        EXPECT_EQ(t.Get(expected.first.c_str()).FullFolder(), expected.second) << expected.first;
    EXPECT_EQ(TargetOf(t.Get("shared.inf"), "Own"), "E:\\Second");
    EXPECT_EQ(TargetOf(t.Get("shared.inf"), "Dest"), "E:\\Second");
}

TEST(PathPlaceholdersTest, Table)
{
    struct Case {
        const char* extractor;
        const char* text;
        const char* expanded;
    } cases[] = {
        {"E:\\Ext\\sfx.exe", "%65602%\\tool.exe -x", "E:\\Ext\\tool.exe -x"},
        {"", "%65602%\\tool.exe -x", "S:\\Src\\tool.exe -x"},
        {"", "%65600%|%65601%|%65602%", "D:\\Prod|D:\\Prod|S:\\Src"},
        {"", "\"%65601%\\a b.exe\" /p=%65601%", "\"D:\\Prod\\a b.exe\" /p=D:\\Prod"},
        {"", "%65603% %11% 65601% %6560%", "%65603% %11% 65601% %6560%"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        Installer installer;
        installer.SetDestinationPath("D:\\Prod");
        installer.m_strSourcePath = "S:\\Src";
        installer.m_strExtractorPath = c.extractor;
        EXPECT_EQ(installer.ExpandPathPlaceholders(c.text), c.expanded) << c.text << " / " << c.extractor;
    }
}
