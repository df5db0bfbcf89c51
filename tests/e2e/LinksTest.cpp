// Shortcuts as an administrator meets them: the Start menu folder of the product's link group,
// each component's shortcuts recorded under the product's key and read back through the shell,
// desktop shortcuts, a component removed with exactly its shortcuts, and the product removal.
#include "ProductFixture.h"
#include "SetupRun.h"

#include "e2esupport/Registry.h"
#include "e2esupport/TextFiles.h"

#include <windows.h>

#include <objbase.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace e2e {
namespace {

// Installs a small product of two components with setup.exe, reads the shortcuts back through the
// shell's COM objects and compares them with the paths recorded in the registry. WriteLinkProduct
// varies the scripts, Install runs setup.exe from the distribution and Maintain runs the copy in
// the product folder, so Install has to come first. The shortcuts go into the real Programs and
// desktop folders, outside the scratch folder, which is why the fixture cleans up before and after
// a test. COM stays initialised for the whole test because ReadLink needs it.
const char kProductKey[] = "Software\\Morvalen\\Setup\\Products\\Morvalen-Lnk";
// A value named after the group holds its folder, and a subkey per script holds the shortcuts that
// script made.
const char kLinksKey[] = "Software\\Morvalen\\Setup\\Products\\Morvalen-Lnk\\Links";

// %65600% is each component's own folder. A product whose main script declares the group (twice when asked: once more in the tools
// component, with another folder), a required component with a notepad shortcut that also goes
// on the desktop, and an optional component whose shortcut points to a program that is not there.
void WriteLinkProduct(const Distribution& d, bool declaredTwice, const std::string& folder = "Lnk Tools",
                      const std::string& toolsMore = "", int allUsers = 0)
{
    const std::string disks = "[SourceDisksNames]\r\n1=\"Lnk\",,,\r\n";
    // The group line carries the folder and, after the comma, the all-users choice. The defaults
    // give Lnk.Programs="Lnk Tools",0.
    d.Script("setup.inf", "[Settings]\r\nCompanyName=Morvalen\r\nInternalProductName=Lnk\r\nProductName=Lnk\r\n"
                          "SubDirectory=Lnk\r\n[Components]\r\na.inf=Main,11\r\nb.inf=Tools,0\r\n"
                          "[Shell links]\r\nLnk.Programs=\"" + folder + "\"," + std::to_string(allUsers) + "\r\n"
                          "[DefaultInstall]\r\nCopyFiles=Root.Files\r\n[DefaultUninstall]\r\nDelFiles=Root.Files\r\n"
                          "[Root.Files]\r\nreadme.txt\r\n[DestinationDirs]\r\nDefaultDestDir=65600\r\n" +
                              disks + "[SourceDisksFiles]\r\nreadme.txt=1\r\n");
    // %11% comes out as the system folder, so the tests expect the target to be notepad.exe there.
    d.Script("a.inf", "[Settings]\r\nTitle=Main\r\n"
                      "[Lnk.Programs]\r\nNotepad=1,\"%11%\\notepad.exe\",\"readme.txt\",\"%65600%\",\"Lnk notes\"\r\n");
    // toolsMore stands at the very end, so a caller can open a new section with it, as the failing
    // run does with [ExecuteModule].
    d.Script("b.inf", "[Settings]\r\nTitle=Tools\r\n" +
                          std::string(declaredTwice ? "[Shell links]\r\nLnk.Programs=\"Other Folder\",0\r\n" : "") +
                          "[Lnk.Programs]\r\nTool=0,\"%65600%\\B\\tool.exe\",\"-x\",\"%65600%\\B\"\r\n" + toolsMore);
    d.Bytes("readme.txt", "readme\r\n");
}

std::string SpecialFolder(int csidl)
{
    char path[MAX_PATH] = "";
    return SHGetSpecialFolderPathA(nullptr, path, csidl, FALSE) ? std::string(path) : std::string("<none>");
}

// bRead tells a shortcut that could not be read from one whose fields are empty.
struct LinkFields {
    bool bRead = false;
    std::string strTarget, strArguments, strFolder;
};

// Loads the shortcut without resolving it, so the stored target comes back even when no such
// program exists. If a step before or in the loading fails, bRead stays false.
LinkFields ReadLink(const std::string& file)
{
    LinkFields fields;
    IShellLinkA* link = nullptr;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                reinterpret_cast<void**>(&link))))
        return fields;
    IPersistFile* persist = nullptr;
    if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&persist)))) {
        WCHAR wide[MAX_PATH] = L"";
        // IPersistFile::Load takes a wide path. The length -1 makes the conversion include the
        // closing null.
        MultiByteToWideChar(CP_ACP, 0, file.c_str(), -1, wide, MAX_PATH);
        if (SUCCEEDED(persist->Load(wide, STGM_READ))) {
            char text[MAX_PATH] = "";
            fields.bRead = true;
            if (SUCCEEDED(link->GetPath(text, MAX_PATH, nullptr, SLGP_RAWPATH)))
                fields.strTarget = text;
            // Cleared before the next call, so that the text of the previous field cannot be taken
            // for this one.
            text[0] = 0;
            if (SUCCEEDED(link->GetArguments(text, MAX_PATH)))
                fields.strArguments = text;
            text[0] = 0;
            if (SUCCEEDED(link->GetWorkingDirectory(text, MAX_PATH)))
                fields.strFolder = text;
        }
        // Both pointers hold a reference to the object, so each needs its own Release.
        persist->Release();
    }
    link->Release();
    return fields;
}

std::string SystemFolder()
{
    char folder[MAX_PATH] = "";
    GetSystemDirectoryA(folder, MAX_PATH);
    return folder;
}

class LinksBase : public ::testing::Test {
protected:
    // Cleans here too, in case an earlier run was broken off before its TearDown and left
    // shortcuts in the real folders.
    void SetUp() override
    {
        CoInitialize(nullptr);
        Clean();
    }
    void TearDown() override
    {
        Clean();
        CoUninitialize();
    }
    void Clean()
    {
        DeleteFailedRunsLog();
        DeleteRegistryTree(HKEY_LOCAL_MACHINE, kProductKey);
        // The files go first because RemoveDirectoryA fails on a folder that is not empty.
        // Deleting a file that is not there just fails, so the list can name the shortcuts of
        // different tests.
        for (const std::string& file : {Group() + "\\Notepad.lnk", Group() + "\\Tool.lnk", Group() + "\\Tool.pif", Desktop() + "\\Notepad.lnk",
                                        Desktop() + "\\Tool.lnk"})
            DeleteFileA(file.c_str());
        RemoveDirectoryA(Group().c_str());
    }

    // The components text has one script name per line and picks what is installed; `more` adds
    // further instructions, such as "Desktop=0".
    SetupResult Install(const std::string& components, const std::string& more = "")
    {
        m_dist.Text("silent.ini", Instructions(1, components, more));
        return RunSetup(m_dist.SetupExe(), "-w -r -d " + Quote(Folder()) + " -a silent.ini", kAnswerAll);
    }
    // Runs the installed Setup.exe. In these tests type 16 makes the given list the installed set,
    // so a component left out is removed and a new one is added; type 64 removes the product.
    SetupResult Maintain(int setupType, const std::string& components = "")
    {
        m_dist.Text("maintain.ini", Instructions(setupType, components));
        // Each call gets its own log, maintain-1.log, then maintain-2.log. It lies beside the
        // product folder and not in it, so it can still be read after the product is removed.
        m_strMaintenanceLog = m_target.PathOf("maintain-" + std::to_string(++m_nRuns) + ".log");
        return RunSetup(Folder() + "\\Setup.exe", "-w -r -l " + Quote(m_strMaintenanceLog) + " -a maintain.ini",
                        "default press Yes", Folder());
    }
    std::string Folder() const { return m_target.PathOf("Lnk"); }
    // This is the default folder of WriteLinkProduct. Tests that pass another name build the path
    // themselves.
    std::string Group() const { return SpecialFolder(CSIDL_PROGRAMS) + "\\Lnk Tools"; }
    std::string Desktop() const { return SpecialFolder(CSIDL_DESKTOPDIRECTORY); }
    std::string Log() const { return ReadAnsiText(Folder() + "\\Setup.log"); }
    std::string MaintenanceLog() const { return ReadAnsiText(m_strMaintenanceLog); }
    // The shortcut paths are the names of the values, not their data.
    std::vector<std::string> Recorded(const char* script) const
    {
        return RegistryValueNames(HKEY_LOCAL_MACHINE, std::string(kLinksKey) + "\\" + script);
    }

    Distribution m_dist;
    ScratchFolder m_target{"lnk"};
    std::string m_strMaintenanceLog;
    int m_nRuns = 0;
};

class ShellLinks : public LinksBase {};

TEST_F(ShellLinks, InstallCreatesRecordsAndRemovesExactlyTheRemovedComponentsLinks)
{
    WriteLinkProduct(m_dist, false);
    SetupResult installed = Install("setup.inf\r\na.inf\r\nb.inf\r\n");
    ASSERT_EQ(installed.exitCode, 0) << installed.driver.transcriptText << FailedRunsLog();
    const std::string log = Log();
    // Stops the test here if the shortcut step did not run, as the checks below would then just
    // repeat that failure.
    ASSERT_NE(log.find("UpdateShellLinks\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find("CoCreateInstance SUCCEEDED"), std::string::npos) << log;

    const std::string notepad = Group() + "\\Notepad.lnk";
    const std::string tool = Group() + "\\Tool.lnk";
    LinkFields n = ReadLink(notepad);
    ASSERT_TRUE(n.bRead) << notepad << "\n" << log;
    EXPECT_STRCASEEQ(n.strTarget.c_str(), (SystemFolder() + "\\notepad.exe").c_str());
    EXPECT_EQ(n.strArguments, "readme.txt");
    // Main is the component's own folder, so this also shows that %65600% was not taken for the
    // product folder.
    EXPECT_STRCASEEQ(n.strFolder.c_str(), (Folder() + "\\Main").c_str());
    // A target that is not there still gets its shortcut.
    LinkFields t = ReadLink(tool);
    ASSERT_TRUE(t.bRead) << tool << "\n" << log;
    EXPECT_STRCASEEQ(t.strTarget.c_str(), (Folder() + "\\Tools\\B\\tool.exe").c_str());
    EXPECT_EQ(t.strArguments, "-x");
    EXPECT_STRCASEEQ(t.strFolder.c_str(), (Folder() + "\\Tools\\B").c_str());
    // Only the line that asks for it goes on the desktop.
    EXPECT_TRUE(ReadLink(Desktop() + "\\Notepad.lnk").bRead);
    EXPECT_FALSE(FileExists(Desktop() + "\\Tool.lnk"));

    EXPECT_EQ(ReadRegistryString(HKEY_LOCAL_MACHINE, kLinksKey, "Lnk.Programs").value_or("<none>"), Group());
    // The comparison includes the order: the shortcut in the group first, its desktop copy second.
    EXPECT_EQ(Recorded("a.inf"), (std::vector<std::string>{notepad, Desktop() + "\\Notepad.lnk"}));
    EXPECT_EQ(Recorded("b.inf"), (std::vector<std::string>{tool}));

    // b.inf is missing from the list, so Tools is removed. The checks then look at both sides: its
    // shortcut and its key are gone, while both shortcuts of Main and their records stay.
    SetupResult changed = Maintain(16, "setup.inf\r\na.inf\r\n");
    ASSERT_EQ(changed.exitCode, 0) << changed.driver.transcriptText << FailedRunsLog();
    EXPECT_FALSE(FileExists(tool)) << MaintenanceLog();
    EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, std::string(kLinksKey) + "\\b.inf"));
    EXPECT_TRUE(ReadLink(notepad).bRead) << MaintenanceLog();
    EXPECT_TRUE(FileExists(Desktop() + "\\Notepad.lnk"));
    EXPECT_EQ(Recorded("a.inf"), (std::vector<std::string>{notepad, Desktop() + "\\Notepad.lnk"}));

    SetupResult removed = Maintain(64);
    ASSERT_EQ(removed.exitCode, 0) << removed.driver.transcriptText << FailedRunsLog();
    EXPECT_FALSE(FileExists(notepad)) << MaintenanceLog();
    EXPECT_FALSE(FileExists(Desktop() + "\\Notepad.lnk"));
    EXPECT_FALSE(FolderExists(Group())) << "the emptied group folder goes";
    EXPECT_TRUE(FolderExists(SpecialFolder(CSIDL_PROGRAMS))) << "the Programs folder is not emptied";
    EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, kProductKey));
}

// The same group declared by the main script and again by a component: one folder, the first
// declaration's, and each shortcut recorded once.
TEST_F(ShellLinks, GroupDeclaredTwiceUsesItsFirstFolder)
{
    // setup.inf names "Lnk Tools" and b.inf names "Other Folder". The component's shortcut still
    // has to land in the folder from setup.inf.
    WriteLinkProduct(m_dist, true);
    SetupResult installed = Install("setup.inf\r\na.inf\r\nb.inf\r\n");
    ASSERT_EQ(installed.exitCode, 0) << installed.driver.transcriptText << FailedRunsLog();
    EXPECT_TRUE(ReadLink(Group() + "\\Tool.lnk").bRead) << Log();
    EXPECT_FALSE(FolderExists(SpecialFolder(CSIDL_PROGRAMS) + "\\Other Folder"));
    EXPECT_EQ(ReadRegistryString(HKEY_LOCAL_MACHINE, kLinksKey, "Lnk.Programs").value_or("<none>"), Group());
    EXPECT_EQ(Recorded("b.inf"), (std::vector<std::string>{Group() + "\\Tool.lnk"}));
    EXPECT_NE(Log().find("Shell link group Lnk.Programs is declared again; its first folder is used"),
              std::string::npos);
}

// A later run puts new shortcuts into the folder the first installation chose, whatever the
// scripts say now, and does not open it.
TEST_F(ShellLinks, MaintenanceKeepsTheRecordedFolder)
{
    WriteLinkProduct(m_dist, false);
    // Tools is left out at first, so that the later run has a new shortcut to place.
    SetupResult installed = Install("setup.inf\r\na.inf\r\n");
    ASSERT_EQ(installed.exitCode, 0) << installed.driver.transcriptText << FailedRunsLog();
    EXPECT_FALSE(FileExists(Group() + "\\Tool.lnk"));
    // Changes the name in the distribution after the first run has recorded "Lnk Tools" in the
    // registry.
    WriteLinkProduct(m_dist, false, "Renamed");
    SetupResult added = Maintain(16, "setup.inf\r\na.inf\r\nb.inf\r\n");
    ASSERT_EQ(added.exitCode, 0) << added.driver.transcriptText << FailedRunsLog();
    EXPECT_TRUE(ReadLink(Group() + "\\Tool.lnk").bRead) << MaintenanceLog();
    EXPECT_TRUE(ReadLink(Group() + "\\Notepad.lnk").bRead);
    EXPECT_FALSE(FolderExists(SpecialFolder(CSIDL_PROGRAMS) + "\\Renamed"));
    EXPECT_EQ(MaintenanceLog().find("ShellExecute "), std::string::npos) << MaintenanceLog();
}

// A run that fails after the shortcuts were made takes them, their folder and their records back.
TEST_F(ShellLinks, FailedRunTakesTheShortcutsBack)
{
    // The test does not supply the program named here, so the run fails with ERROR_FILE_NOT_FOUND.
    WriteLinkProduct(m_dist, false, "Lnk Tools", "[ExecuteModule]\r\nLogon=haldenln.exe,,,,HALDENLN\r\n");
    m_dist.Text("silent.ini", Instructions(1, "setup.inf\r\na.inf\r\nb.inf\r\n"));
    // Called directly instead of through Install because this run needs its own answers: OK for
    // the installation error and No for other boxes.
    SetupResult failed =
        RunSetup(m_dist.SetupExe(), "-w -r -d " + Quote(Folder()) + " -a silent.ini",
                 "match \"" + std::string(texts::kInstallationError) + "\" press OK\ndefault press No");
    EXPECT_EQ(failed.exitCode, static_cast<int>(ERROR_FILE_NOT_FOUND)) << failed.driver.transcriptText;
    const std::string log = FailedRunsLog();
    // Without this proof the checks below would also pass for a run that failed before it made a
    // shortcut.
    EXPECT_NE(log.find("SetupCreateDirectory " + Group()), std::string::npos) << "made before the failure\n" << log;
    EXPECT_FALSE(FileExists(Group() + "\\Notepad.lnk"));
    EXPECT_FALSE(FileExists(Group() + "\\Tool.lnk"));
    EXPECT_FALSE(FileExists(Desktop() + "\\Notepad.lnk"));
    EXPECT_FALSE(FolderExists(Group()));
    EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, kLinksKey));
}

// Without the desktop choice nothing goes on the desktop; a shortcut replaced by a ".pif" file
// is still taken away with its component.
TEST_F(ShellLinks, NoDesktopChoiceAndAPifReplacingAShortcut)
{
    WriteLinkProduct(m_dist, false);
    // Desktop=0 wins over the 1 in the Notepad line of a.inf.
    SetupResult installed = Install("setup.inf\r\na.inf\r\nb.inf\r\n", "Desktop=0\r\n");
    ASSERT_EQ(installed.exitCode, 0) << installed.driver.transcriptText << FailedRunsLog();
    EXPECT_TRUE(ReadLink(Group() + "\\Notepad.lnk").bRead) << Log();
    EXPECT_FALSE(FileExists(Desktop() + "\\Notepad.lnk"));
    EXPECT_EQ(Recorded("a.inf"), (std::vector<std::string>{Group() + "\\Notepad.lnk"}));

    const std::string tool = Group() + "\\Tool.lnk", pif = Group() + "\\Tool.pif";
    // The registry still records Tool.lnk, so the removal has to find the .pif by itself.
    ASSERT_TRUE(MoveFileA(tool.c_str(), pif.c_str()));
    SetupResult changed = Maintain(16, "setup.inf\r\na.inf\r\n");
    ASSERT_EQ(changed.exitCode, 0) << changed.driver.transcriptText << FailedRunsLog();
    EXPECT_FALSE(FileExists(pif)) << MaintenanceLog();
    // The recorded name was tried and gave error 2, file not found, yet the run went on and still
    // ended with exit code 0.
    EXPECT_NE(MaintenanceLog().find("Deleting link " + tool + ". LastError 2\r\n"), std::string::npos)
        << MaintenanceLog();
    EXPECT_TRUE(FileExists(Group() + "\\Notepad.lnk"));
}

// An all-users group uses the common folders on NT only; Windows 98 has the user's own.
TEST_F(ShellLinks, AllUsersGroupFollowsTheWindowsFamily)
{
    struct Case {
        const char* szVersion;
        int nPrograms;
        int nDesktop;
    };
    // Each round ends with a removal, so the second one does not meet the folder or the desktop
    // shortcut of the first.
    for (const Case& c : {Case{"win7", CSIDL_COMMON_PROGRAMS, CSIDL_COMMON_DESKTOPDIRECTORY},
                          Case{"win98", CSIDL_PROGRAMS, CSIDL_DESKTOPDIRECTORY}}) {
        SCOPED_TRACE(c.szVersion);
        // Wine takes the Windows version it shows to a program from this value, so it has to be
        // set before setup.exe starts.
        ASSERT_TRUE(WriteRegistryString(HKEY_CURRENT_USER, "Software\\Wine", "Version", c.szVersion));
        WriteLinkProduct(m_dist, false, "Lnk Shared", "", 1);
        SetupResult installed = Install("setup.inf\r\na.inf\r\n");
        // Put back before the ASSERT, which could leave the test and keep win98 for the tests
        // after it. The removal below therefore runs as win7 in both rounds. After the win98 round
        // it still has to clear the user's own folders, although win7 would choose the common ones
        // for a new installation.
        WriteRegistryString(HKEY_CURRENT_USER, "Software\\Wine", "Version", "win7");
        ASSERT_EQ(installed.exitCode, 0) << installed.driver.transcriptText << FailedRunsLog();
        const std::string group = SpecialFolder(c.nPrograms) + "\\Lnk Shared";
        const std::string desktop = SpecialFolder(c.nDesktop) + "\\Notepad.lnk";
        EXPECT_TRUE(ReadLink(group + "\\Notepad.lnk").bRead) << Log();
        EXPECT_TRUE(ReadLink(desktop).bRead) << Log();
        // The recorded folder shows which of the two places the run chose.
        EXPECT_EQ(ReadRegistryString(HKEY_LOCAL_MACHINE, kLinksKey, "Lnk.Programs").value_or("<none>"), group);
        SetupResult removed = Maintain(64);
        ASSERT_EQ(removed.exitCode, 0) << removed.driver.transcriptText << FailedRunsLog();
        EXPECT_FALSE(FolderExists(group)) << MaintenanceLog();
        EXPECT_FALSE(FileExists(desktop));
    }
}

} // namespace
} // namespace e2e
