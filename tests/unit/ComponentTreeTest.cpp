#include "engine/Installer.h"

#include "TestFiles.h"

#include <gtest/gtest.h>

namespace {
const char kHeader[] = "[Version]\r\nSignature=\"$Windows NT$\"\r\n";

std::string Script(const std::string& body) { return kHeader + body; }

// A distribution in a scratch folder, loaded into an installer as start-up does.
struct Tree {
    ScratchFolder dir;
    Installer installer;
    int count = -1;

    void Load()
    {
        installer.m_strSearchPath = dir.Path();
        installer.m_strSourcePath = dir.Path();
        ASSERT_TRUE(installer.OpenScript(dir.File("setup.inf").c_str()));
        count = installer.LoadChildren(true);
        installer.SetKind(kKindRequired);
    }
    Component* Find(const std::string& name)
    {
        for (Component* c : installer.Components())
            if (c->FileName() == name)
                return c;
        return nullptr;
    }
};
} // namespace

TEST(ComponentFlagsTest, KindAndHiddenFromField2)
{
    struct Case {
        int value;
        int kind;
        bool hidden;
    } cases[] = {{10, kKindGroup, false}, {11, kKindRequired, false}, {0, kKindOptional, false},
                 {5, kKindOptional, false}, {110, kKindGroup, true},  {111, kKindRequired, true},
                 {100, kKindOptional, true}, {250, kKindOptional, true}};
    for (const auto& c : cases) {
        ComponentFlags f = DecodeComponentFlags(c.value);
        EXPECT_EQ(f.nKind, c.kind) << c.value;
        EXPECT_EQ(f.bHidden, c.hidden) << c.value;
    }
}

TEST(ComponentFlagsTest, SetupTypeMask)
{
    EXPECT_EQ(SetupTypeMask(false, 0, 0, 0), 7u);
    EXPECT_EQ(SetupTypeMask(true, 0, 0, 1), 4u);
    EXPECT_EQ(SetupTypeMask(true, 1, 0, 0), 1u);
    EXPECT_EQ(SetupTypeMask(true, 5, 9, 0), 3u);
    EXPECT_EQ(SetupTypeMask(true, 0, 0, 0), 0u);
}

TEST(ComponentTreeTest, LoadsDepthFirstWithKindsFoldersAndMissingScripts)
{
    Tree t;
    t.dir.WriteAnsi("setup.inf", Script("[Settings]\r\nSubDirectory=Prod\r\n"
                                        "[Components]\r\nclient.inf=Client,111\r\nmissing.inf=X,0\r\n"
                                        "tools.inf=Tools\r\ngarbage.inf=G,abc\r\n"));
    t.dir.WriteAnsi("client.inf", Script("[Settings]\r\nTitle=\"Клиент\"\r\nInstallDefault=0,0,1\r\n"
                                         "[Components]\r\nsub.inf=Sub,0\r\n"));
    t.dir.WriteAnsi("sub.inf", Script("[Settings]\r\nTitle=Sub\r\n"));
    t.dir.WriteAnsi("TOOLS.INF", Script("[Settings]\r\nTitle=Tools\r\n"));
    t.dir.WriteAnsi("garbage.inf", Script(""));
    t.Load();
    EXPECT_EQ(t.count, 4);
    std::vector<std::string> order;
    for (Component* c : t.installer.Components())
        order.push_back(c->FileName());
    EXPECT_EQ(order, (std::vector<std::string>{"setup.inf", "client.inf", "sub.inf", "tools.inf", "garbage.inf"}));

    Component* client = t.Find("client.inf");
    ASSERT_TRUE(client);
    EXPECT_EQ(client->Kind(), kKindRequired);
    EXPECT_TRUE(client->IsHidden());
    EXPECT_EQ(client->Folder(), "Client");
    EXPECT_EQ(AnsiToUtf8(client->Title()), "Клиент");
    EXPECT_EQ(client->SetupTypeMaskValue(), 4u);
    EXPECT_EQ(client->Parent(), &t.installer);
    EXPECT_EQ(t.Find("sub.inf")->Parent(), client);
    EXPECT_EQ(t.Find("tools.inf")->Kind(), kKindGroup); // no field 2
    EXPECT_EQ(t.Find("tools.inf")->SetupTypeMaskValue(), 7u);
    EXPECT_EQ(t.Find("garbage.inf")->Kind(), kKindGroup); // non-numeric field 2
    EXPECT_EQ(t.installer.Folder(), "Prod");
    EXPECT_TRUE(t.installer.HasVisibleComponents());
}

TEST(ComponentTreeTest, LogShowsEachLoad)
{
    Tree t;
    t.dir.WriteAnsi("setup.inf", Script("[Components]\r\na.inf=A,11\r\nb.inf=B,0\r\n"));
    t.dir.WriteAnsi("a.inf", Script(""));
    ASSERT_TRUE(t.installer.m_log.Open(t.dir.File("run.log").c_str(), false));
    t.Load();
    t.installer.m_log.Close();
    EXPECT_EQ(ReadFileBytes(t.dir.File("run.log")),
              "  Component \"a.inf\" : \tflags : Required\t, Loading - OK\r\n"
              "  Component \"b.inf\" : \tflags : Optional\t, Loading - ERROR NOT FOUND\r\n");
}

TEST(ComponentTreeTest, FoldersOutsideTheParentAreLeftOutWithTheirReason)
{
    Tree t;
    t.dir.WriteAnsi("setup.inf", Script("[Components]\r\nclient.inf=..\\..\\users\\Public\\Documents,0\r\n"
                                        "drive.inf=C:\\Users,0\r\nshare.inf=\\\\server\\share,0\r\n"
                                        "inside.inf=a\\..\\b,0\r\nrooted.inf=\\Rooted,0\r\n"));
    t.dir.WriteAnsi("inside.inf", Script("[Components]\r\nup.inf=..\\Sibling,0\r\nkept.inf=Kept,0\r\n"));
    for (const char* name : {"client.inf", "drive.inf", "share.inf", "rooted.inf", "up.inf", "kept.inf"})
        t.dir.WriteAnsi(name, Script(""));
    ASSERT_TRUE(t.installer.m_log.Open(t.dir.File("run.log").c_str(), false));
    t.Load();
    t.installer.m_log.Close();
    EXPECT_EQ(t.count, 3);
    std::vector<std::string> order;
    for (Component* c : t.installer.Components())
        order.push_back(c->FileName());
    EXPECT_EQ(order, (std::vector<std::string>{"setup.inf", "inside.inf", "kept.inf", "rooted.inf"}));
    EXPECT_EQ(ReadFileBytes(t.dir.File("run.log")),
              "  Component \"client.inf\" : folder \"..\\..\\users\\Public\\Documents\" leaves the product folder - skipped\r\n"
              "  Component \"drive.inf\" : folder \"C:\\Users\" leaves the product folder - skipped\r\n"
              "  Component \"share.inf\" : folder \"\\\\server\\share\" leaves the product folder - skipped\r\n"
              "  Component \"inside.inf\" : \tflags : Optional\t, Loading - OK\r\n"
              "    Component \"up.inf\" : folder \"..\\Sibling\" leaves the folder of \"inside.inf\" - skipped\r\n"
              "    Component \"kept.inf\" : \tflags : Optional\t, Loading - OK\r\n"
              "  Component \"rooted.inf\" : \tflags : Optional\t, Loading - OK\r\n");
}

TEST(ComponentTreeTest, ScriptsRepeatingOneAboveThemAreLeftOut)
{
    struct Case {
        const char* name;
        const char* setup;
        const char* a;
        const char* b;
        std::vector<std::string> order;
        const char* repeated; // the script named in the log line
    } cases[] = {
        {"itself", "a.inf=A,0\r\n", "a.inf=A,0\r\nb.inf=B,0\r\n", "", {"setup.inf", "a.inf", "b.inf"}, "a.inf"},
        {"a cycle", "a.inf=A,0\r\n", "b.inf=B,0\r\n", "A.INF=A,0\r\n", {"setup.inf", "a.inf", "b.inf"}, "A.INF"},
        {"setup.inf", "a.inf=A,0\r\nsetup.inf=S,0\r\n", "", "", {"setup.inf", "a.inf"}, "setup.inf"},
        {"through a child", "a.inf=A,0\r\n", "b.inf=B,0\r\n", "setup.inf=,0\r\n", {"setup.inf", "a.inf", "b.inf"},
         "setup.inf"},
        // Not a loop: the same script twice side by side.
        {"siblings", "a.inf=A,0\r\na.inf=A2,0\r\n", "", "", {"setup.inf", "a.inf", "a.inf"}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Tree t;
        t.dir.WriteAnsi("setup.inf", Script(std::string("[Components]\r\n") + c.setup));
        t.dir.WriteAnsi("a.inf", Script(*c.a ? std::string("[Components]\r\n") + c.a : ""));
        t.dir.WriteAnsi("b.inf", Script(*c.b ? std::string("[Components]\r\n") + c.b : ""));
        ASSERT_TRUE(t.installer.m_log.Open(t.dir.File("run.log").c_str(), false));
        t.Load();
        t.installer.m_log.Close();
        std::vector<std::string> order;
        for (Component* component : t.installer.Components())
            order.push_back(component->FileName());
        EXPECT_EQ(order, c.order);
        EXPECT_EQ(t.count, static_cast<int>(c.order.size()) - 1);
        std::string log = ReadFileBytes(t.dir.File("run.log"));
        if (c.repeated) {
            std::string line = std::string("Component \"") + c.repeated + "\" : script \"" + t.dir.File(c.repeated) +
                               "\" repeats a component above it - skipped\r\n";
            EXPECT_NE(log.find(line), std::string::npos) << log;
        } else {
            EXPECT_EQ(log.find("repeats"), std::string::npos) << log;
        }
    }
}

TEST(ComponentTreeTest, OnlyHiddenComponentsAreNotVisible)
{
    Tree t;
    t.dir.WriteAnsi("setup.inf", Script("[Components]\r\na.inf=A,110\r\n"));
    t.dir.WriteAnsi("a.inf", Script(""));
    t.Load();
    EXPECT_FALSE(t.installer.HasVisibleComponents());
}

// Selection validity: the parent and its children's kinds and selections.
struct SelectionCase {
    const char* name;
    const char* components; // the [Components] lines of setup.inf
    std::vector<int> selected; // per component in list order (root first)
    bool valid;
};

class SelectionRuleTest : public ::testing::TestWithParam<SelectionCase> {};

TEST_P(SelectionRuleTest, Validity)
{
    const SelectionCase& c = GetParam();
    Tree t;
    t.dir.WriteAnsi("setup.inf", Script(std::string("[Components]\r\n") + c.components));
    for (const char* name : {"g1.inf", "g2.inf", "opt.inf", "req.inf"})
        t.dir.WriteAnsi(name, Script(""));
    t.dir.WriteAnsi("parent.inf", Script("[Components]\r\ng1.inf=,10\r\ng2.inf=,10\r\n"));
    t.Load();
    ASSERT_EQ(t.installer.Components().size(), c.selected.size()) << c.name;
    for (size_t i = 0; i < c.selected.size(); ++i)
        t.installer.Components()[i]->SetSelected(c.selected[i] != 0, false);
    EXPECT_EQ(t.installer.IsSelectionValid(), c.valid) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SelectionRuleTest,
    ::testing::Values(
        SelectionCase{"two groups, none selected", "g1.inf=,10\r\ng2.inf=,10\r\n", {1, 0, 0}, false},
        SelectionCase{"two groups, one selected", "g1.inf=,10\r\ng2.inf=,10\r\n", {1, 1, 0}, true},
        SelectionCase{"two groups, both selected", "g1.inf=,10\r\ng2.inf=,10\r\n", {1, 1, 1}, true},
        SelectionCase{"unselected root", "opt.inf=,0\r\n", {0, 0}, false},
        SelectionCase{"required unselected", "req.inf=,11\r\n", {1, 0}, false},
        SelectionCase{"optional unselected", "opt.inf=,0\r\n", {1, 0}, true},
        SelectionCase{"lone group unselected", "g1.inf=,10\r\n", {1, 0}, false},
        // Under an unselected optional parent the groups are not examined.
        SelectionCase{"groups under unselected optional", "parent.inf=,0\r\n", {1, 0, 0, 0}, true},
        SelectionCase{"groups under selected optional", "parent.inf=,0\r\n", {1, 1, 0, 0}, false},
        SelectionCase{"required with all children selected but itself not", "parent.inf=,11\r\n", {1, 0, 1, 1},
                      false}));

TEST(InstalledStateTest, AdjustInstalledComponentsMatchesWholeNamesInLowerCase)
{
    Tree t;
    t.dir.WriteAnsi("setup.inf", Script("[Components]\r\nClient.INF=,0\r\na.inf=,0\r\nba.inf=,0\r\n"));
    for (const char* name : {"Client.INF", "a.inf", "ba.inf"})
        t.dir.WriteAnsi(name, Script(""));
    t.Load();
    t.installer.m_strInstalledComponents = ",SETUP.INF,client.inf,ba.inf,";
    t.installer.AdjustInstalledComponents();
    EXPECT_EQ(t.installer.State(), kSelected | kInstalled);
    EXPECT_EQ(t.Find("client.inf")->State(), kSelected | kInstalled);
    EXPECT_EQ(t.Find("a.inf")->State(), 0u); // part of ",ba.inf," only
    EXPECT_EQ(t.Find("ba.inf")->State(), kSelected | kInstalled);
    EXPECT_FALSE(t.installer.HasChanges());
    t.Find("a.inf")->SetSelected(true, false);
    EXPECT_TRUE(t.installer.HasChanges());
    EXPECT_TRUE(t.Find("a.inf")->IsToInstall());
}

TEST(InstalledStateTest, SelectBySetupTypeAndRebootProhibition)
{
    Tree t;
    t.dir.WriteAnsi("setup.inf", Script("[Components]\r\ncustom.inf=,0\r\nall.inf=,0\r\n"));
    t.dir.WriteAnsi("custom.inf", Script("[Settings]\r\nInstallDefault=0,0,1\r\nRebootProhibited=1\r\n"));
    t.dir.WriteAnsi("all.inf", Script(""));
    t.Load();
    t.installer.SelectBySetupType(kSetupTypical, true);
    EXPECT_FALSE(t.Find("custom.inf")->IsSelected());
    EXPECT_TRUE(t.Find("all.inf")->IsSelected());
    EXPECT_FALSE(t.installer.IsRebootProhibited());
    t.installer.SelectBySetupType(kSetupCustom, true);
    EXPECT_TRUE(t.Find("custom.inf")->IsSelected());
    EXPECT_TRUE(t.installer.IsRebootProhibited());
    // Kept, not newly installed: no effect.
    t.Find("custom.inf")->SetInstalled(true, false);
    EXPECT_FALSE(t.installer.IsRebootProhibited());
}

TEST(InstalledStateTest, SetupTypeTexts)
{
    Installer installer;
    installer.m_nSetupType = kSetupCustom;
    ASSERT_NE(installer.SetupTypeText(), nullptr);
    EXPECT_EQ(AnsiToUtf8(installer.SetupTypeText()), "Выборочная");
    installer.m_nSetupType = kSetupRemoveAll;
    EXPECT_EQ(AnsiToUtf8(installer.SetupTypeText()), "Удалить всё");
    installer.m_nSetupType = 8;
    EXPECT_EQ(installer.SetupTypeText(), nullptr);
}

TEST(ComponentTreeTest, ThreeHundredComponentsLoadAndUnload)
{
    Tree t;
    std::string lines;
    for (int i = 0; i < 300; ++i) {
        std::string name = "c" + std::to_string(i) + ".inf";
        lines += name + "=F" + std::to_string(i) + ",0\r\n";
        t.dir.WriteAnsi(name, Script("[Settings]\r\nTitle=T\r\n"));
    }
    t.dir.WriteAnsi("setup.inf", Script("[Components]\r\n" + lines));
    t.Load();
    EXPECT_EQ(t.count, 300);
    EXPECT_EQ(t.installer.Components().size(), 301u);
    EXPECT_EQ(t.installer.Components().back()->FileName(), "c299.inf");
}
