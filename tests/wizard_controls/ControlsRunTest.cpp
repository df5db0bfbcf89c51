// The controls inside setup.exe's wizard, under the test driver: the component tree's pictures
// and its Space key reaching the installation, the drive list following the selection, the
// maintenance pictures, the Start-menu folder tree listed as it is expanded.
#include "ProductFixture.h"

#include "e2esupport/TestArguments.h"

#include <windows.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <regex>
#include <string>

namespace e2e {
namespace {

// A required core, an archive of 2 MB for the custom type, and a hidden group of two
// alternatives, the second chosen by no setup type.
void WriteControlsProduct(const Distribution& d)
{
    const std::string disks = "[SourceDisksNames]\r\n1=\"Шлюз\",,,\r\n[DestinationDirs]\r\nDefaultDestDir=65600\r\n";
    d.Script("setup.inf", "[Settings]\r\nCompanyName=Morvalen\r\nInternalProductName=Gate\r\n"
                          "ProductName=\"Шлюз\"\r\nSubDirectory=Gate\r\n"
                          "[Components]\r\ncore.inf=Core,11\r\narchive.inf=Archive,0\r\nmode.inf=,110\r\n"
                          "[Shell links]\r\nGate.Links=\"Шлюз\",0\r\n" +
                              disks);
    d.Script("core.inf", "[Settings]\r\nTitle=\"Ядро\"\r\n[DefaultInstall]\r\nCopyFiles=@core.dat\r\n"
                         "[DefaultUninstall]\r\nDelFiles=Core.Files\r\n[Core.Files]\r\ncore.dat\r\n" +
                             disks + "[SourceDisksFiles]\r\ncore.dat=1\r\n");
    d.Script("archive.inf", "[Settings]\r\nTitle=\"Архив\"\r\nInstallDefault=0,0,1\r\n"
                            "[DefaultInstall]\r\nCopyFiles=@archive.dat\r\n"
                            "[DefaultUninstall]\r\nDelFiles=Archive.Files\r\n[Archive.Files]\r\narchive.dat\r\n" +
                                disks + "[SourceDisksFiles]\r\narchive.dat=1\r\n");
    d.Script("mode.inf", "[Settings]\r\nTitle=\"Режим\"\r\n[Components]\r\nfast.inf=,10\r\nsafe.inf=,10\r\n");
    d.Script("fast.inf", "[Settings]\r\nTitle=\"Быстрый\"\r\n");
    d.Script("safe.inf", "[Settings]\r\nTitle=\"Надёжный\"\r\nInstallDefault=0,0,0\r\n");
    d.Bytes("core.dat", "core\r\n");
    d.Bytes("archive.dat", std::string(2 * 1024 * 1024, 'a'));
}

// The pages before the components page of a custom first installation.
const char kToComponents[] = "caption \"Добро пожаловать\" press Next\n"
                             "caption \"Лицензионное\" click 1022 press Next\n"
                             "caption \"Информация о пользователе\" type 2047 \"Иван\" press Next\n"
                             "caption \"Папка установки\" press Next\n"
                             "match \"не существует\" press Yes\n"
                             "caption \"Тип установки\" click 2004 press Next\n";
const char kComponents[] = "Компоненты программного продукта";
const char kShellLinks[] = "Меню и Ярлыки";
const char kMaintenanceComponents[] = "Добавить/Удалить компоненты";
const char kCompleted[] = "Установка программы успешно завершена!";

std::string Joined(const std::vector<int>& numbers)
{
    std::string text;
    for (int n : numbers)
        text += (text.empty() ? "" : ",") + std::to_string(n);
    return text;
}

std::string Items(const TranscriptControl& control)
{
    std::string text;
    for (const TranscriptItem& item : control.items)
        text += (text.empty() ? "" : " ") + std::string(static_cast<size_t>(item.depth), '>') + "\"" + item.Text() +
                "\"";
    return text;
}

// The drive list's row of a drive ("C:\..."), its cells; empty when the drive has none.
std::vector<std::string> DriveRow(const TranscriptControl& list, char letter)
{
    for (const TranscriptItem& item : list.items)
        if (!item.cells.empty() && item.cells[0].size() >= 3 && item.cells[0][0] == letter &&
            item.cells[0].compare(1, 2, ":\\") == 0)
            return item.cells;
    return {};
}

// Bytes of a shown size ("2 MB", "4 kB", "-1 MB", "0"); -1 for anything else.
long long ShownBytes(const std::string& text)
{
    std::smatch match;
    if (!std::regex_match(text, match, std::regex("(-?[0-9]+) (kB|MB)")))
        return text == "0" ? 0 : -1;
    long long value = std::stoll(match[1]);
    return match[2] == "kB" ? value * 1024 : value * 1024 * 1024;
}

class ControlsRun : public InstallBase {
protected:
    void SetUp() override
    {
        InstallBase::SetUp();
        WriteControlsProduct(m_dist);
    }
    SetupResult RunFirstInstallation(const std::string& script)
    {
        return RunSetup(m_dist.SetupExe(), "-w -d " + Quote(m_destination), script);
    }
};

TEST_F(ControlsRun, SpaceInTheTreeChangesTheSelectionTheDriveListAndWhatIsInstalled)
{
    SetupResult r = RunFirstInstallation(
        std::string(kToComponents) +
        // Archive off, the second alternative on, Left collapsing nothing.
        "caption \"Компоненты\" choose 1005 \"Архив\" key 1005 Space choose 1005 \"Надёжный\" key 1005 Space "
        "key 1005 Left press Next times 1\n"
        "caption \"Меню\" press Back times 1\n"
        "caption \"Компоненты\" press Next times 1\n"
        "caption \"Меню\" press Next\n"
        "caption \"Финиш\" press Finish\n"
        "default press OK\n");
    EXPECT_EQ(r.exitCode, 0) << r.driver.transcriptText << FailedRunsLog();
    auto pages = r.Boxes(kComponents);
    ASSERT_EQ(pages.size(), 2u) << r.driver.transcriptText;

    // As the page opened: the custom type's choice, the hidden group's members in its place.
    const TranscriptControl* tree = pages[0]->Control(1005);
    ASSERT_TRUE(tree);
    EXPECT_EQ(Items(*tree), "\"Ядро\" \"Архив\" \"Быстрый\" \"Надёжный\"");
    EXPECT_EQ(Joined(tree->images), "0,0,0,1");
    const TranscriptControl* drives = pages[0]->Control(2017);
    ASSERT_TRUE(drives);
    const std::vector<std::string> before = DriveRow(*drives, 'C');
    ASSERT_EQ(before.size(), 4u) << Items(*drives);
    EXPECT_EQ(before[2], "2 MB") << Items(*drives);
    const long long freeBefore = ShownBytes(before[1]);
    EXPECT_GT(freeBefore, 0) << before[1];
    EXPECT_LT(std::llabs(ShownBytes(before[3]) - (freeBefore - 2 * 1024 * 1024)), 300LL << 20) << before[3];
    EXPECT_TRUE(DriveRow(*drives, 'A').empty());

    // Back from the next page: the tree and the list show the new choice.
    tree = pages[1]->Control(1005);
    ASSERT_TRUE(tree);
    EXPECT_EQ(Joined(tree->images), "0,1,0,0");
    drives = pages[1]->Control(2017);
    ASSERT_TRUE(drives);
    const std::vector<std::string> after = DriveRow(*drives, 'C');
    ASSERT_EQ(after.size(), 4u) << Items(*drives);
    EXPECT_GT(ShownBytes(after[2]), 0) << after[2];
    EXPECT_LT(ShownBytes(after[2]), 1024 * 1024) << after[2];
    for (const TranscriptItem& row : drives->items) {
        if (row.cells[0][0] != 'C') {
            EXPECT_EQ(row.cells[2], "0") << row.Text();
        }
    }

    EXPECT_EQ(r.Boxes(kCompleted).size(), 1u) << r.driver.transcriptText;
    EXPECT_EQ(FileOrMissing(Product("Core\\core.dat")), "core\r\n");
    EXPECT_EQ(FileOrMissing(Product("Archive\\archive.dat")), "<missing>");
    EXPECT_EQ(RecordValue("InstalledComponents"), ",setup.inf,core.inf,mode.inf,fast.inf,safe.inf,");
}

TEST_F(ControlsRun, MaintenancePicturesAndARemovalChosenInTheTree)
{
    SetupResult first = InstallFirst(
        Instructions(4, "setup.inf\r\ncore.inf\r\narchive.inf\r\nmode.inf\r\nfast.inf\r\n"));
    ASSERT_EQ(first.exitCode, 0) << first.driver.transcriptText << FailedRunsLog();
    ASSERT_EQ(FileOrMissing(Product("Archive\\archive.dat")).size(), 2u * 1024 * 1024);

    SetupResult r = RunSetup(Product("Setup.exe"), "-w",
                             "box 1 press Next\n"
                             "caption \"компоненты\" choose 1005 \"Архив\" key 1005 Space press Next times 1\n"
                             "caption \"Финиш\" press Back times 1\n"
                             "caption \"компоненты\" press Next times 1\n"
                             "caption \"Финиш\" press Finish\n"
                             "default press OK\n");
    EXPECT_EQ(r.exitCode, 0) << r.driver.transcriptText << FailedRunsLog();
    auto pages = r.Boxes(kMaintenanceComponents);
    ASSERT_EQ(pages.size(), 2u) << r.driver.transcriptText;
    const TranscriptControl* tree = pages[0]->Control(1005);
    ASSERT_TRUE(tree);
    EXPECT_EQ(Items(*tree), "\"Ядро\" \"Архив\" \"Быстрый\" \"Надёжный\"");
    // Nothing changes yet: nothing needed anywhere.
    ASSERT_TRUE(pages[0]->Control(2017));
    EXPECT_EQ(DriveRow(*pages[0]->Control(2017), 'C').at(2), "0");
    // Installed and kept: hatched with a check; never installed, not chosen: hatched and empty.
    EXPECT_EQ(Joined(tree->images), "2,2,2,3");
    // The archive to be removed: an empty white box; its 2 MB come back on the drive.
    tree = pages[1]->Control(1005);
    ASSERT_TRUE(tree);
    EXPECT_EQ(Joined(tree->images), "2,1,2,3");
    const TranscriptControl* drives = pages[1]->Control(2017);
    ASSERT_TRUE(drives);
    const std::vector<std::string> row = DriveRow(*drives, 'C');
    ASSERT_EQ(row.size(), 4u) << Items(*drives);
    EXPECT_EQ(row[2], "-2 MB");

    EXPECT_EQ(FileOrMissing(Product("Archive\\archive.dat")), "<missing>");
    EXPECT_EQ(FileOrMissing(Product("Core\\core.dat")), "core\r\n");
    EXPECT_EQ(RecordValue("InstalledComponents"), ",setup.inf,core.inf,mode.inf,fast.inf,");
}

TEST_F(ControlsRun, TheStartMenuFoldersAreListedAsTheyAreExpanded)
{
    char programs[MAX_PATH] = "";
    ASSERT_EQ(SHGetFolderPathA(nullptr, CSIDL_PROGRAMS, nullptr, 0, programs), S_OK);
    const std::string root = programs;
    for (const char* folder : {"\\Tools", "\\Tools\\Utilities", "\\alpha"})
        ASSERT_TRUE(CreateDirectoryA((root + folder).c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);

    SetupResult r = RunFirstInstallation(std::string(kToComponents) +
                                         "caption \"Компоненты\" press Next times 1\n"
                                         "caption \"Меню\" choose 1014 \"Tools\" key 1014 Right press Back times 1\n"
                                         "caption \"Компоненты\" press Next times 1\n"
                                         "caption \"Меню\" choose 1014 \"Utilities\" press Next times 1\n"
                                         "caption \"Финиш\" press 2\n"
                                         "match \"Если Вы выйдете\" press 1\n");
    EXPECT_EQ(r.exitCode, 1223) << r.driver.transcriptText;
    auto pages = r.Boxes(kShellLinks);
    ASSERT_EQ(pages.size(), 2u) << r.driver.transcriptText;
    // Sorted without regard to case; a folder with subfolders has a placeholder until expanded.
    const TranscriptControl* tree = pages[0]->Control(1014);
    ASSERT_TRUE(tree);
    EXPECT_EQ(Items(*tree).find("\"alpha\""), Items(*tree).find("\"Administrative Tools\"") + 23) << Items(*tree);
    EXPECT_NE(Items(*tree).find("\"Tools\" >\"\""), std::string::npos) << Items(*tree);
    // Expanded with the keyboard (and kept so while the page was away): its folders listed.
    tree = pages[1]->Control(1014);
    ASSERT_TRUE(tree);
    EXPECT_NE(Items(*tree).find("\"Tools\" >\"Utilities\""), std::string::npos) << Items(*tree);
    // The chosen folder with the group's own name below it is what the summary shows.
    auto finish = r.Boxes("Финиш");
    ASSERT_FALSE(finish.empty()) << r.driver.transcriptText;
    EXPECT_NE(finish.back()->text.find("Tools\\Utilities\\Шлюз"), std::string::npos) << finish.back()->text;
}

} // namespace
} // namespace e2e
