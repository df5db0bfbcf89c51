#include "Distribution.h"

#include "script/SilentInstructions.h"

#include <gtest/gtest.h>

#include <set>

namespace {
const char kHeader[] = "[Version]\r\nSignature=\"$Chicago$\"\r\n";

std::set<std::string> SelectedNames(Installer& installer)
{
    std::set<std::string> names;
    for (Component* component : installer.Components())
        if (component->IsSelected())
            names.insert(component->FileName());
    return names;
}

std::string ProgramFilesDir()
{
    HKEY key = nullptr;
    char value[MAX_PATH + 1] = "";
    DWORD size = MAX_PATH;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion", 0, KEY_READ, &key) ==
        ERROR_SUCCESS) {
        RegQueryValueExA(key, "ProgramFilesDir", nullptr, nullptr, reinterpret_cast<BYTE*>(value), &size);
        RegCloseKey(key);
    }
    return value;
}

// setup.inf (product Prod, subfolder Sub, one shell-link group) -> client.inf -> sub.inf; tools.inf.
struct Product {
    Distribution dist;
    Installer installer;

    explicit Product(bool links = true)
    {
        dist.WriteScript("setup.inf", std::string("[Settings]\r\nProductName=Prod\r\nSubDirectory=Sub\r\n") +
                                          (links ? "[Shell links]\r\nGroup1=Text,1\r\n" : "") +
                                          "[Components]\r\nclient.inf=Client,0\r\nTOOLS.INF=Tools,0\r\n");
        dist.WriteScript("client.inf", "[Components]\r\nsub.inf=Sub,0\r\n");
        dist.WriteScript("sub.inf", "");
        dist.WriteScript("tools.inf", "");
        EXPECT_TRUE(dist.Load(installer));
        EXPECT_EQ(installer.Components().size(), 4u);
        // A state every case changes visibly: root and client selected, values off the defaults.
        installer.SetSelected(false, true);
        installer.SetSelected(true, false);
        FindComponent(installer, "client.inf")->SetSelected(true, false);
        installer.m_nSetupType = 4;
        installer.m_bShowProgress = true;
        installer.m_bSkipSystemFiles = true;
        installer.m_nOverwriteNewers = 0;
        if (!installer.m_linkGroups.empty())
            installer.m_linkGroups.front().bDesktop = false;
        installer.SetDestinationPath("D:\\Given");
    }
    bool Read(const std::string& body, const char* name = "silent.ini")
    {
        dist.Write(name, kHeader + body);
        return installer.ReadInstructions(name);
    }
};

const std::set<std::string> kAll = {"setup.inf", "client.inf", "sub.inf", "tools.inf"};
const std::set<std::string> kPreset = {"setup.inf", "client.inf"};
} // namespace

TEST(SilentInstructionsRulesTest, RootedNames)
{
    EXPECT_TRUE(IsRootedInstructionsName("C:\\a\\silent.ini"));
    EXPECT_TRUE(IsRootedInstructionsName("c:silent.ini"));
    EXPECT_TRUE(IsRootedInstructionsName("\\a\\silent.ini"));
    EXPECT_TRUE(IsRootedInstructionsName("\\\\srv\\share\\silent.ini"));
    EXPECT_FALSE(IsRootedInstructionsName("silent.ini"));
    EXPECT_FALSE(IsRootedInstructionsName("sub\\silent.ini"));
    EXPECT_FALSE(IsRootedInstructionsName(".\\silent.ini"));
    EXPECT_FALSE(IsRootedInstructionsName("/a/silent.ini"));
    EXPECT_FALSE(IsRootedInstructionsName(""));
    EXPECT_FALSE(IsRootedInstructionsName("a"));
}

TEST(SilentInstructionsRulesTest, BaseFolder)
{
    EXPECT_EQ(InstructionsBaseFolder(2, "E:\\Ext\\sfx.exe", "S:\\Src"), "S:\\Src\\");
    EXPECT_EQ(InstructionsBaseFolder(3, "E:\\Ext\\sfx.exe", "S:\\Src"), "E:\\Ext\\");
    EXPECT_EQ(InstructionsBaseFolder(3, "sfx.exe", "S:\\Src"), "");
    EXPECT_EQ(InstructionsBaseFolder(2, "", ""), "");
}

TEST(SilentInstructionsRulesTest, JoinDestination)
{
    struct Case {
        const char* left;
        const char* right;
        const char* joined;
    } cases[] = {
        {"C:\\PF", "Prod", "C:\\PF\\Prod"}, {"C:\\PF\\", "Prod", "C:\\PF\\Prod"}, {"C:/PF/", "Prod", "C:/PF/Prod"},
        {"C:\\PF", "\\Prod", "C:\\PF\\Prod"}, {"C:\\PF", "\\\\Prod", "C:\\PF\\\\Prod"}, {"", "Prod", "Prod"},
        {"", "\\Prod", "Prod"},             {"C:\\PF", "", "C:\\PF"},            {"C:\\PF\\", "", "C:\\PF\\"},
        {"", "", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(JoinDestination(c.left, c.right), c.joined) << c.left << " + " << c.right;
}

TEST(SilentInstructionsTest, SelectionTable)
{
    struct Case {
        const char* body;
        std::set<std::string> selected;
    } cases[] = {
        {"", kAll},
        // The operation mode never selects anything here.
        {"[Components]\r\ntools.inf\r\n[Install]\r\nSetupType=1\r\n", {"tools.inf"}},
        {"[Components]\r\n", {}},
        {"[Components]\r\ntools.inf\r\n", {"tools.inf"}},
        {"[Components]\r\nTOOLS.INF=1,2\r\n", {"tools.inf"}},
        {"[Components]\r\nsub.inf\r\n", {"sub.inf"}},
        {"[Components]\r\nClient.Inf\r\n", {"client.inf"}},
        {"[Components]\r\nSetup.INF\r\nunknown.inf\r\nclient.inf\r\n", {"setup.inf", "client.inf"}},
        {"[Components]\r\nunknown.inf\r\nclient\r\n", {}},
    };
    for (const Case& c : cases) {
        Product p;
        ASSERT_EQ(SelectedNames(p.installer), kPreset);
        EXPECT_TRUE(p.Read(c.body));
        EXPECT_EQ(SelectedNames(p.installer), c.selected) << c.body;
    }
}

TEST(SilentInstructionsTest, InstallKeysTable)
{
    struct Case {
        const char* body;
        int setupType;
        bool showProgress;
        bool skipSystem;
        int overwriteNewers;
        bool desktop;
        const char* folder;
    } cases[] = {
        // Missing lines keep what was there; a missing Desktop line means 1.
        {"", 4, true, true, 0, true, "Sub"},
        {"[Install]\r\nSetupType=16\r\nSubDirectory=Other\r\nDesktop=0\r\nShowProgress=0\r\nSkipSystem=0\r\n"
         "OverwriteNewers=1\r\n",
         16, false, false, 1, false, "Other"},
        {"[Install]\r\nSetupType=64\r\nShowProgress=1\r\nSkipSystem=7\r\nOverwriteNewers=0\r\nDesktop=5\r\n", 64, true,
         true, 2, true, "Sub"},
        // Non-numeric and missing fields: 0, except Desktop which counts 1.
        {"[Install]\r\nSetupType=abc\r\nShowProgress=abc\r\nSkipSystem=\r\nOverwriteNewers\r\nDesktop=abc\r\n"
         "SubDirectory=\r\n",
         0, false, false, 2, true, ""},
        {"[Install]\r\nDesktop=-1\r\nOverwriteNewers=9\r\nSubDirectory=\"A\\B\"\r\n", 4, true, true, 1, false, "A\\B"},
        {"[INSTALL]\r\nsetuptype=2\r\nshowprogress=0\r\n", 2, false, true, 0, true, "Sub"},
        // Keys elsewhere are not the install keys.
        {"[Other]\r\nSetupType=2\r\nDesktop=0\r\n", 4, true, true, 0, true, "Sub"},
    };
    for (const Case& c : cases) {
        Product p;
        ASSERT_TRUE(p.Read(c.body)) << c.body;
        EXPECT_EQ(p.installer.m_nSetupType, c.setupType) << c.body;
        EXPECT_EQ(p.installer.m_bShowProgress, c.showProgress) << c.body;
        EXPECT_EQ(p.installer.m_bSkipSystemFiles, c.skipSystem) << c.body;
        EXPECT_EQ(p.installer.m_nOverwriteNewers, c.overwriteNewers) << c.body;
        ASSERT_EQ(p.installer.m_linkGroups.size(), 1u);
        EXPECT_EQ(p.installer.m_linkGroups.front().bDesktop, c.desktop) << c.body;
        EXPECT_EQ(p.installer.Folder(), c.folder) << c.body;
        EXPECT_EQ(p.installer.DestinationPath(), "D:\\Given") << c.body;
    }
}

TEST(SilentInstructionsTest, DesktopWithoutShellLinkGroupsChangesNothing)
{
    Product p(false);
    ASSERT_TRUE(p.installer.m_linkGroups.empty());
    EXPECT_TRUE(p.Read("[Install]\r\nDesktop=0\r\n"));
    EXPECT_TRUE(p.installer.m_linkGroups.empty());
}

TEST(SilentInstructionsTest, DestinationWhenNoneWasGiven)
{
    std::string programFiles = ProgramFilesDir();
    ASSERT_FALSE(programFiles.empty());
    struct Case {
        const char* body;
        std::string destination;
    } cases[] = {
        {"", programFiles + "\\Sub"},
        {"[Install]\r\nSubDirectory=Other\r\n", programFiles + "\\Other"},
        {"[Install]\r\nSubDirectory=\\Other\r\n", programFiles + "\\Other"},
        {"[Install]\r\nSubDirectory=\r\n", programFiles + "\\Prod"},
    };
    for (const Case& c : cases) {
        Product p;
        p.installer.SetDestinationPath("");
        p.installer.m_bDirIdsSet = true; // the new destination must make them out of date
        ASSERT_TRUE(p.Read(c.body));
        EXPECT_EQ(p.installer.DestinationPath(), c.destination) << c.body;
        EXPECT_FALSE(p.installer.m_bDirIdsSet) << c.body;
    }
}

TEST(SilentInstructionsTest, RelativeNameIsLookedForInTheSourceFolderNotTheCurrentOne)
{
    Product p;
    Distribution current;
    current.Write("silent.ini", std::string(kHeader) + "[Components]\r\nclient.inf\r\n");
    char previous[MAX_PATH] = "";
    GetCurrentDirectoryA(MAX_PATH, previous);
    ASSERT_TRUE(SetCurrentDirectoryA(current.Path().c_str()));
    std::string logPath = current.PathOf("setup.log");
    ASSERT_TRUE(p.installer.m_log.Open(logPath.c_str(), false));
    bool read = p.Read("[Components]\r\ntools.inf\r\n");
    SetCurrentDirectoryA(previous);
    p.installer.m_log.Close();
    EXPECT_TRUE(read);
    EXPECT_EQ(SelectedNames(p.installer), (std::set<std::string>{"tools.inf"}));
    EXPECT_NE(ReadWholeFile(logPath).find("SetupPath: " + p.dist.Path() + "\\\r\n"), std::string::npos);
}

TEST(SilentInstructionsTest, ExtractorModeLooksNextToTheExtractor)
{
    Product p;
    Distribution extractor;
    extractor.Write("silent.ini", std::string(kHeader) + "[Components]\r\nsub.inf\r\n");
    p.installer.m_strExtractorPath = extractor.PathOf("sfx.exe");
    p.installer.m_nSourceKind = 3;
    EXPECT_TRUE(p.Read("[Components]\r\ntools.inf\r\n"));
    EXPECT_EQ(SelectedNames(p.installer), (std::set<std::string>{"sub.inf"}));

    // The same extractor path outside extractor mode: the source folder.
    Product q;
    q.installer.m_strExtractorPath = extractor.PathOf("sfx.exe");
    EXPECT_TRUE(q.Read("[Components]\r\ntools.inf\r\n"));
    EXPECT_EQ(SelectedNames(q.installer), (std::set<std::string>{"tools.inf"}));
}

TEST(SilentInstructionsTest, RootedNamesAreTakenAsTheyAre)
{
    Product p;
    Distribution elsewhere;
    std::string path = elsewhere.Write("my.ini", std::string(kHeader) + "[Components]\r\nsub.inf\r\n");
    p.dist.Write("my.ini", std::string(kHeader) + "[Components]\r\ntools.inf\r\n");
    EXPECT_TRUE(p.installer.ReadInstructions(path.c_str()));
    EXPECT_EQ(SelectedNames(p.installer), (std::set<std::string>{"sub.inf"}));

    // "\..." on the current drive, which is the scratch folder's.
    Product q;
    ASSERT_EQ(path[1], ':');
    char previous[MAX_PATH] = "";
    GetCurrentDirectoryA(MAX_PATH, previous);
    ASSERT_TRUE(SetCurrentDirectoryA(elsewhere.Path().c_str()));
    bool read = q.installer.ReadInstructions(path.substr(2).c_str());
    SetCurrentDirectoryA(previous);
    EXPECT_TRUE(read);
    EXPECT_EQ(SelectedNames(q.installer), (std::set<std::string>{"sub.inf"}));
}

TEST(SilentInstructionsTest, AMissingOrBrokenFileChangesNothing)
{
    // Opened as a Windows-4 script: without a [Version] signature it is not one.
    const char* bodies[] = {nullptr, "not an inf at all\r\n[Components\r\n", "[Install]\r\nSetupType=2\r\n"};
    for (const char* body : bodies) {
        Product p;
        if (body)
            p.dist.Write("broken.ini", body);
        EXPECT_FALSE(p.installer.ReadInstructions(body ? "broken.ini" : "missing.ini"));
        EXPECT_EQ(SelectedNames(p.installer), kPreset);
        EXPECT_EQ(p.installer.m_nSetupType, 4);
        EXPECT_EQ(p.installer.Folder(), "Sub");
        EXPECT_EQ(p.installer.DestinationPath(), "D:\\Given");
    }
}

TEST(SilentInstructionsTest, AScriptListedTwiceSelectsOnlyItsFirstComponent)
{
    Distribution dist;
    dist.WriteScript("setup.inf", "[Components]\r\na.inf=A,0\r\nb.inf=B,0\r\n");
    dist.WriteScript("a.inf", "[Components]\r\ntwice.inf=T1,0\r\n");
    dist.WriteScript("b.inf", "[Components]\r\ntwice.inf=T2,0\r\n");
    dist.WriteScript("twice.inf", "");
    dist.Write("silent.ini", std::string(kHeader) + "[Components]\r\nTWICE.inf\r\n");
    Installer installer;
    ASSERT_TRUE(dist.Load(installer));
    ASSERT_EQ(installer.Components().size(), 5u);
    ASSERT_TRUE(installer.ReadInstructions("silent.ini"));
    std::vector<std::string> folders;
    for (Component* component : installer.Components())
        if (component->IsSelected())
            folders.push_back(component->Folder());
    EXPECT_EQ(folders, std::vector<std::string>{"T1"});
}
