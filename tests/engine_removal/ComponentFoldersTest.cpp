#include "RemovalFixtures.h"

#include "engine/Installer.h"

#include <gtest/gtest.h>

namespace {
const char kHeader[] = "[Version]\r\nSignature=\"$Windows NT$\"\r\n";

std::string Script(const std::string& components)
{
    return std::string(kHeader) + (components.empty() ? "" : "[Components]\r\n" + components);
}

Component* Find(Installer& installer, const std::string& name)
{
    for (Component* c : installer.Components())
        if (c->FileName() == name)
            return c;
    return nullptr;
}

void SetState(Component* component, unsigned state)
{
    component->SetSelected((state & kSelected) != 0, false);
    component->SetInstalled((state & kInstalled) != 0, false);
}

std::string Removing(const std::string& folder, bool removed)
{
    return "Removing directory \"" + folder + "\" return \"" + (removed ? "TRUE" : "FALSE") + "\"\r\n";
}
} // namespace

TEST(RemoveComponentFoldersTest, NestedRemovedComponentsGoInnermostFirst)
{
    Scratch dir;
    std::string dist = dir.MakeFolder("dist");
    std::string prod = dir.MakeFolder("prod");
    // Folder names are relative to the parent component's folder, as the files are installed.
    dir.Write("dist\\setup.inf", Script("a.inf=A,0\r\nb.inf=B,0\r\nc.inf=C,0\r\nd.inf=D,0\r\ne.inf=,0\r\n"));
    dir.Write("dist\\a.inf", Script("a1.inf=A1,0\r\n"));
    dir.Write("dist\\a1.inf", Script(""));
    dir.Write("dist\\b.inf", Script(""));
    dir.Write("dist\\c.inf", Script("c1.inf=C1,0\r\n"));
    dir.Write("dist\\c1.inf", Script(""));
    dir.Write("dist\\d.inf", Script(""));
    dir.Write("dist\\e.inf", Script(""));
    for (const char* folder : {"prod\\A\\A1", "prod\\B", "prod\\C\\C1", "prod\\D"})
        dir.MakeFolder(folder);
    dir.Write("prod\\B\\user data.txt", "kept");

    Installer installer;
    std::string logPath = dir.File("setup.log");
    installer.m_strSearchPath = dist;
    installer.m_strSourcePath = dist;
    installer.SetDestinationPath(prod);
    ASSERT_TRUE(installer.OpenScript((dist + "\\setup.inf").c_str()));
    ASSERT_EQ(installer.LoadChildren(true), 7);
    installer.SetDirectoryIds();
    installer.m_log.Open(logPath.c_str(), false); // after the loading, which logs too
    SetState(&installer, kInstalled);
    SetState(Find(installer, "a.inf"), kInstalled);
    SetState(Find(installer, "a1.inf"), kInstalled);
    SetState(Find(installer, "b.inf"), kInstalled);
    SetState(Find(installer, "c.inf"), kInstalled | kSelected); // kept, but its child goes
    SetState(Find(installer, "c1.inf"), kInstalled);
    SetState(Find(installer, "d.inf"), kSelected);
    SetState(Find(installer, "e.inf"), kInstalled); // no folder of its own: the product folder is not tried

    installer.RemoveComponentFolders();

    EXPECT_EQ(ReadBytes(logPath), Removing(prod + "\\A\\A1", true) + Removing(prod + "\\A", true) +
                                      Removing(prod + "\\B", false) + Removing(prod + "\\C\\C1", true));
    EXPECT_FALSE(Exists(prod + "\\A"));
    EXPECT_TRUE(Exists(prod + "\\B\\user data.txt"));
    EXPECT_FALSE(Exists(prod + "\\C\\C1"));
    EXPECT_TRUE(Exists(prod + "\\C"));
    EXPECT_TRUE(Exists(prod + "\\D"));
    EXPECT_TRUE(Exists(prod)); // the record's own folder is not one of its children's
}
