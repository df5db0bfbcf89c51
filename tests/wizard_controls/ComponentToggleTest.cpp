// What a click on a component of the tree and the tree's context menu do to the selection, on
// component trees loaded from small distributions.
#include "engine/Installer.h"
#include "wizard/ComponentTreeRules.h"

#include "TestFiles.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {
const char kHeader[] = "[Version]\r\nSignature=\"$Windows NT$\"\r\n";

// The product:
//   viewer   optional
//   tools    hidden group: cmd (group), gui (group), extra (optional)
//   net      group: hub (optional): deep (hidden group): leaf (optional)
//   base     required
struct Product {
    ScratchFolder dir;
    Installer installer;

    Product()
    {
        Write("setup.inf", "[Components]\r\nviewer.inf=,0\r\ntools.inf=,110\r\nnet.inf=,10\r\nbase.inf=,11\r\n");
        Write("viewer.inf", "");
        Write("tools.inf", "[Components]\r\ncmd.inf=,10\r\ngui.inf=,10\r\nextra.inf=,0\r\n");
        Write("cmd.inf", "");
        Write("gui.inf", "");
        Write("extra.inf", "");
        Write("net.inf", "[Components]\r\nhub.inf=,0\r\n");
        Write("hub.inf", "[Components]\r\ndeep.inf=,110\r\n");
        Write("deep.inf", "[Components]\r\nleaf.inf=,0\r\n");
        Write("leaf.inf", "");
        Write("base.inf", "");
        installer.m_strSearchPath = dir.Path();
        installer.m_strSourcePath = dir.Path();
        EXPECT_TRUE(installer.OpenScript(dir.File("setup.inf").c_str()));
        EXPECT_EQ(installer.LoadChildren(true), 10);
        installer.SetKind(kKindRequired);
        installer.SetInstalled(false, true);
    }
    void Write(const char* name, const std::string& body) const
    {
        dir.WriteAnsi(name, std::string(kHeader) + "[Settings]\r\nTitle=\"" + name + "\"\r\n" + body);
    }
    Component& operator[](const std::string& name)
    {
        for (Component* c : installer.Components())
            if (c->FileName() == name + ".inf")
                return *c;
        ADD_FAILURE() << "no component " << name;
        return installer;
    }
    // Exactly these are selected (the root counts as "setup").
    void Select(std::initializer_list<const char*> names)
    {
        installer.SetSelected(false, true);
        for (const char* name : names)
            (std::string(name) == "setup" ? static_cast<Component&>(installer) : (*this)[name])
                .SetSelected(true, false);
    }
    std::string Selected()
    {
        std::string list;
        for (Component* c : installer.Components())
            if (c->IsSelected())
                list += (list.empty() ? "" : " ") + c->FileName().substr(0, c->FileName().size() - 4);
        return list;
    }
};

TEST(ComponentToggleTest, ItemsHangUnderTheirNearestShownAncestor)
{
    Product p;
    struct {
        const char* component;
        const char* shownParent; // "" for a top item
        const char* top;
    } const cases[] = {
        {"viewer", "", "viewer"}, {"cmd", "", "cmd"},     {"extra", "", "extra"}, {"net", "", "net"},
        {"hub", "net", "net"},    {"leaf", "hub", "net"}, {"deep", "hub", "net"},
    };
    for (const auto& c : cases) {
        Component* parent = ShownParentOf(p[c.component]);
        EXPECT_EQ(parent ? parent->FileName() : std::string(),
                  *c.shownParent ? std::string(c.shownParent) + ".inf" : "")
            << c.component;
        EXPECT_EQ(TopItemOf(p[c.component])->FileName(), std::string(c.top) + ".inf") << c.component;
    }
}

TEST(ComponentToggleTest, DeselectingTheLastChoiceOfAHiddenGroupDeselectsTheGroup)
{
    struct {
        std::initializer_list<const char*> before;
        const char* toggled;
        const char* after;
    } const cases[] = {
        // cmd was the only group member chosen: tools has no valid choice left and goes too.
        {{"setup", "tools", "cmd", "base"}, "cmd", "setup base"},
        // gui is still chosen: tools stays.
        {{"setup", "tools", "cmd", "gui", "base"}, "cmd", "setup tools gui base"},
        // An optional member left alone: tools stays, the group members decide nothing here.
        {{"setup", "tools", "cmd", "extra", "base"}, "extra", "setup tools cmd base"},
        // A shown parent is never deselected with its child.
        {{"setup", "net", "hub", "base"}, "hub", "setup net base"},
        // Deselecting takes every descendant along, the hidden ones too.
        {{"setup", "net", "hub", "deep", "leaf", "base"}, "net", "setup base"},
    };
    for (const auto& c : cases) {
        Product p;
        p.Select(c.before);
        EXPECT_TRUE(ToggleComponent(p[c.toggled]));
        EXPECT_EQ(p.Selected(), c.after) << c.toggled;
    }
}

TEST(ComponentToggleTest, SelectingSelectsEveryShownAncestorAndTheHiddenOnesBetween)
{
    struct {
        std::initializer_list<const char*> before;
        const char* toggled;
        const char* after;
    } const cases[] = {
        {{"setup"}, "leaf", "setup net hub deep leaf"},
        {{"setup"}, "hub", "setup net hub"}, // alone: its descendants stay as they were
        {{"setup"}, "gui", "setup tools gui"},
        {{"setup", "tools"}, "gui", "setup tools gui"},
        // An already selected hidden ancestor ends the walk: what lies above it stays.
        {{"setup", "deep"}, "leaf", "setup deep leaf"},
        // A selected shown ancestor does not end it.
        {{"setup", "hub"}, "leaf", "setup net hub deep leaf"},
    };
    for (const auto& c : cases) {
        Product p;
        p.Select(c.before);
        EXPECT_TRUE(ToggleComponent(p[c.toggled]));
        EXPECT_EQ(p.Selected(), c.after) << c.toggled;
    }
}

TEST(ComponentToggleTest, TheRootLeftUnselectedIsReported)
{
    Product p;
    p.Select({});
    // The walk never selects the root itself.
    EXPECT_FALSE(ToggleComponent(p["leaf"]));
    EXPECT_EQ(p.Selected(), "net hub deep leaf");
    EXPECT_FALSE(ToggleComponent(p["leaf"]));
    EXPECT_EQ(p.Selected(), "net hub deep");
}

TEST(ComponentToggleTest, TogglingTwiceGivesBackALeafSelection)
{
    Product p;
    p.Select({"setup", "net", "hub", "base"});
    ToggleComponent(p["leaf"]);
    ToggleComponent(p["leaf"]);
    EXPECT_EQ(p.Selected(), "setup net hub deep base");
}

TEST(ComponentToggleTest, TheContextMenusCommands)
{
    Product p;
    p.Select({"setup", "viewer"});
    SelectBranchOf(p["leaf"]); // deeply nested: the whole top-level branch
    EXPECT_EQ(p.Selected(), "setup viewer net hub deep leaf");
    SelectBranchOf(p["cmd"]); // a top item under a hidden group: its own branch only
    EXPECT_EQ(p.Selected(), "setup viewer cmd net hub deep leaf");
    ClearEverything(p.installer);
    EXPECT_EQ(p.Selected(), "setup");
    SelectEverything(p.installer);
    EXPECT_EQ(p.Selected(), "setup viewer tools cmd gui extra net hub deep leaf base");
}

TEST(ComponentToggleTest, ChangesReachTheDiskSpaceListAtOnce)
{
    Product p;
    p.dir.WriteBytes("big.dat", std::string(300000, 'b'));
    p.Write("leaf.inf", "[DestinationDirs]\r\nDefaultDestDir=65600\r\n[DefaultInstall]\r\nCopyFiles=@big.dat\r\n");
    // Loaded again with the leaf copying a file.
    Installer installer;
    installer.m_strSearchPath = p.dir.Path();
    installer.m_strSourcePath = p.dir.Path();
    ASSERT_TRUE(installer.OpenScript(p.dir.File("setup.inf").c_str()));
    installer.LoadChildren(true);
    installer.SetKind(kKindRequired);
    installer.SetInstalled(false, true);
    installer.SetDestinationPath(p.dir.File("dest"));
    installer.SetSelected(false, true);
    installer.SetSelected(true, false);
    installer.RebuildDiskSpaceList();
    const std::string drive = p.dir.Path().substr(0, 2);
    EXPECT_EQ(installer.SpaceRequiredOnDrive(drive.c_str()), 0);
    Component* leaf = nullptr;
    for (Component* c : installer.Components())
        if (c->FileName() == "leaf.inf")
            leaf = c;
    ASSERT_TRUE(leaf);
    ToggleComponent(*leaf);
    EXPECT_GE(installer.SpaceRequiredOnDrive(drive.c_str()), 300000);
    ToggleComponent(*leaf);
    EXPECT_EQ(installer.SpaceRequiredOnDrive(drive.c_str()), 0);
}

} // namespace
