// setup.exe's wizard under the test driver, through the pages that shape the installation: a
// custom first installation into another folder, without a component, with its shortcuts in
// another Start-menu folder; a selection that cannot go on; adding, removing and removing
// everything from the product folder.
#include "ProductFixture.h"

#include "e2esupport/Registry.h"

#include <windows.h>
#include <shlobj.h>

#include <gtest/gtest.h>

namespace e2e {
namespace {

const char kCompleted[] = "Установка программы успешно завершена!";
// Only the beginning of the question asked on Cancel. The scripts answer it by button number: 1
// leaves the wizard, 2 returns to the page.
const char kConfirm[] = "Если Вы выйдете сейчас";

// The product of the e2e tests with a deeper tree: a group of two reader drivers of which one
// must be chosen, and shortcuts of the main script and the core in one Start-menu group.
void WriteShapedProduct(const Distribution& d)
{
    // Both scripts name their shortcut section Gate.Programs, which brings Core and Readme into
    // one Start-menu folder. Core's entry begins with 0 and Readme's with 1, and the custom
    // installation expects only Readme.lnk on the desktop.
    WriteProduct(d, "[Gate.Programs]\r\nCore=0,\"%65600%\\core.dat\",,\"%65600%\",\"Ядро\"\r\n");
    // Every script that copies files here carries the same disk section, so it is built once for
    // setup.inf and both readers.
    const std::string disks = "[SourceDisksNames]\r\n1=\"Шлюз\",,,\r\n";
    d.Script("setup.inf", "[Settings]\r\nCompanyName=Morvalen\r\nInternalProductName=Gate\r\n"
                          "ProductName=\"Шлюз\"\r\nSubDirectory=Gate\r\n"
                          "[Components]\r\ncore.inf=Core,11\r\nclient.inf=Client,0\r\ntools.inf=Tools,0\r\n"
                          "readers.inf=Readers,0\r\n"
                          "[Shell links]\r\nGate.Programs=\"Шлюз\",0\r\n"
                          "[Gate.Programs]\r\nReadme=1,\"%65600%\\readme.txt\",,\"%65600%\",\"Описание\"\r\n"
                          "[DefaultInstall]\r\nCopyFiles=Root.Files\r\n[DefaultUninstall]\r\nDelFiles=Root.Files\r\n"
                          "[Root.Files]\r\nreadme.txt\r\n[DestinationDirs]\r\nDefaultDestDir=65600\r\n" +
                              disks + "[SourceDisksFiles]\r\nreadme.txt=1\r\n");
    // The group has a title and children but no files of its own. What it installs comes entirely
    // from com.inf and usb.inf, which appear one level below it in the components tree.
    d.Script("readers.inf", "[Settings]\r\nTitle=\"Считыватели\"\r\n[Components]\r\ncom.inf=,10\r\nusb.inf=,10\r\n");
    for (const char* kind : {"com", "usb"}) {
        const std::string name = kind;
        // Only the USB reader gets InstallDefault=0,0,0 and so starts unticked, while COM starts
        // ticked. The tests rely on this: an untouched group installs com.cfg alone, and unticking
        // COM leaves the group without a reader. The std::string around "COM" gives the whole
        // choice that type, without which two literals would be added and the code would not
        // compile.
        d.Script(name + ".inf", "[Settings]\r\nTitle=\"" + (name == "com" ? std::string("COM") : "USB") + "\"\r\n" +
                                    (name == "usb" ? "InstallDefault=0,0,0\r\n" : "") +
                                    "[DefaultInstall]\r\nCopyFiles=Reader.Files\r\n"
                                    "[DefaultUninstall]\r\nDelFiles=Reader.Files\r\n[Reader.Files]\r\n" +
                                    name + ".cfg\r\n[DestinationDirs]\r\nDefaultDestDir=65600\r\n" + disks +
                                    "[SourceDisksFiles]\r\n" + name + ".cfg=1,Readers\r\n");
        d.Bytes("Readers\\" + name + ".cfg", name + " reader\r\n");
    }
}

// Converts by way of UTF-16, as Windows has no direct conversion between two code pages. Each step
// is called twice, first for the size and then for the text.
std::string Converted(const std::string& text, UINT from, UINT to)
{
    const int n = MultiByteToWideChar(from, 0, text.c_str(), -1, nullptr, 0);
    // The length -1 makes both calls count the terminating zero, so n and m include it and the
    // last line of the function cuts it off again. If a call fails and gives 0, the buffer still
    // has one zero character and the result is an empty string instead of an access outside it.
    std::wstring wide(n > 0 ? n : 1, L'\0');
    MultiByteToWideChar(from, 0, text.c_str(), -1, &wide[0], n);
    const int m = WideCharToMultiByte(to, 0, wide.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string out(m > 0 ? m : 1, '\0');
    WideCharToMultiByte(to, 0, wide.c_str(), -1, &out[0], m, nullptr, nullptr);
    out.resize(out.size() - 1);
    return out;
}
// A file or folder named in UTF-8 exists.
bool Exists(const std::string& utf8)
{
    // The A function reads names in the system's ANSI code page, so a Cyrillic name in UTF-8 would
    // not be found without the conversion.
    return GetFileAttributesA(Converted(utf8, CP_UTF8, CP_ACP).c_str()) != INVALID_FILE_ATTRIBUTES;
}

// FALSE asks for the path without creating the folder. On failure the result is an empty string.
std::string SpecialFolder(int csidl)
{
    char path[MAX_PATH] = {};
    return SHGetSpecialFolderPathA(nullptr, path, csidl, FALSE) ? path : "";
}

// A text as the driver's script quotes it.
std::string Quoted(const std::string& text)
{
    std::string quoted = "\"";
    for (char c : text) {
        // Both characters have a meaning inside the driver's quotes, so C:\Gate is written
        // "C:\\Gate". Going byte by byte does no harm to UTF-8 text, whose multi-byte characters
        // never contain these two values.
        if (c == '\\' || c == '"')
            quoted += '\\';
        quoted += c;
    }
    return quoted + "\"";
}

// The driver's rules up to the destination page: accept, a name, the folder typed.
std::string RulesToDestination(const std::string& destination)
{
    // The rule for the destination page holds once, so a test that meets the page again must bring
    // its own rule for it. The folder goes through Quoted because it is full of backslashes.
    return "caption \"Добро пожаловать\" press Next\n"
           "caption \"Лицензионное соглашение\" click 1022 press Next\n"
           "caption \"Информация о пользователе\" type 2047 \"Иван\" press Next\n"
           "caption \"Папка установки\" type 2008 " +
           Quoted(destination) + " press Next times 1\n";
}

// Gives each test the shaped product and a Start menu without the folders these tests make. The
// wizard has not run yet when a test body of this class begins.
class ShapingPagesRun : public InstallBase {
protected:
    void SetUp() override
    {
        // The base comes first because WriteShapedProduct writes into the distribution it
        // prepares.
        InstallBase::SetUp();
        WriteShapedProduct(m_dist);
        // The shortcuts lie in the user's own Start menu, outside the product folder, so what an
        // earlier run left there could decide the Exists checks. The second name is Cyrillic and
        // has to be converted for the A functions.
        DeleteFolderTree(SpecialFolder(CSIDL_PROGRAMS) + "\\Morvalen");
        DeleteFolderTree(Converted(SpecialFolder(CSIDL_PROGRAMS) + "\\Шлюз", CP_UTF8, CP_ACP));
    }
    // Empties the folder from the bottom up, because RemoveDirectoryA removes only an empty one. A
    // folder that does not exist is no error: the search finds nothing and the removal fails
    // without notice.
    static void DeleteFolderTree(const std::string& folder)
    {
        WIN32_FIND_DATAA entry;
        HANDLE find = FindFirstFileA((folder + "\\*").c_str(), &entry);
        if (find != INVALID_HANDLE_VALUE) {
            do {
                const std::string name = entry.cFileName;
                // Without this test the recursion would go back into the same folder through "."
                // and up into its parent through "..".
                if (name == "." || name == "..")
                    continue;
                if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                    DeleteFolderTree(folder + "\\" + name);
                else
                    DeleteFileA((folder + "\\" + name).c_str());
            } while (FindNextFileA(find, &entry));
            // The search handle is closed before the folder is removed, since an open one keeps
            // the folder in use.
            FindClose(find);
        }
        RemoveDirectoryA(folder.c_str());
    }
};

TEST_F(ShapingPagesRun, ACustomInstallationGoesWhereAndWithWhatTheUserChose)
{
    // Another folder than the default, typed with "/"; it does not exist yet.
    const std::string elsewhere = m_target.PathOf("Elsewhere\\Gate");
    // The folder is typed with "/" but expected with "\" everywhere below, in the question, the
    // summary and the record, so the test also covers the conversion on the destination page.
    std::string typed = elsewhere;
    for (char& c : typed)
        if (c == '\\')
            c = '/';
    // Control 2004 picks the custom type, which leads to the components page. There Space on the
    // chosen item "Client" takes its tick away. The shortcuts folder is escaped twice, for C++ and
    // for the driver, so four backslashes here reach the page as one.
    const std::string script = RulesToDestination(typed) +
                               "match \"не существует\" press Yes\n"
                               "caption \"Тип установки\" click 2004 press Next\n"
                               "caption \"Компоненты программного продукта\" choose 1005 \"Client\" key 1005 Space "
                               "press Next\n"
                               "caption \"Меню и Ярлыки\" type 1015 \"Morvalen\\\\Шлюз тест\" tick 1018 press Next\n"
                               "caption \"Финиш\" press Finish\n"
                               "match \"" +
                               std::string(kCompleted) + "\" press OK\n";
    SetupResult r = RunSetup(m_dist.SetupExe(), "-w", script);
    // Everything below reads what the installation left behind, so a failed run ends the test here
    // with the driver's transcript and the log.
    ASSERT_EQ(r.exitCode, 0) << r.driver.error << r.driver.transcriptText << FailedRunsLog();

    // The pages in order, the components of a custom installation with the client unticked.
    std::vector<std::string> captions;
    for (const TranscriptBox& box : r.driver.transcript.boxes)
        captions.push_back(box.caption);
    // The transcript holds message boxes along with the pages: "setup" is the question about
    // creating the folder, and "Установка" is the closing message. The comparison therefore fixes
    // where each of them comes up too.
    const std::vector<std::string> expected = {"Добро пожаловать",
                                               "Лицензионное соглашение",
                                               "Информация о пользователе",
                                               "Папка установки",
                                               "setup",
                                               "Тип установки",
                                               "Компоненты программного продукта",
                                               "Меню и Ярлыки",
                                               "Финиш",
                                               "Установка"};
    EXPECT_EQ(captions, expected) << r.driver.transcriptText;
    auto created = r.Boxes("не существует");
    // The count is an ASSERT because the next line takes the first element.
    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(created[0]->text, "Папка \"" + elsewhere + "\" не существует.\n\nВы хотите ее создать?");
    auto summaries = r.Boxes("Выбран тип установки");
    ASSERT_EQ(summaries.size(), 1u);
    // The type, the folder and their line ends are compared as one piece, so a line slipped in
    // between would fail the check as well.
    EXPECT_NE(summaries[0]->text.find("Выборочная\r\nПапка для установки: \r\n\t" + elsewhere + "\r\n"),
              std::string::npos)
        << summaries[0]->text;
    EXPECT_NE(summaries[0]->text.find("Папка в \"Старт меню\": \r\n\tMorvalen\\Шлюз тест\r\n"
                                      "Ярлыки на Рабочем столе: \r\n\tда"),
              std::string::npos)
        << summaries[0]->text;

    // The files: everything chosen, nothing of the client or the other reader, nothing in the default folder.
    EXPECT_EQ(FileOrMissing(elsewhere + "\\readme.txt"), "readme\r\n");
    EXPECT_EQ(FileOrMissing(elsewhere + "\\Core\\core.dat"), ProductFiles::kCoreData);
    EXPECT_EQ(FileOrMissing(elsewhere + "\\Tools\\tool.txt"), "tool\r\n");
    EXPECT_EQ(FileOrMissing(elsewhere + "\\Readers\\com.cfg"), "com reader\r\n");
    // Nobody unticked the USB reader; it is missing because it is not chosen by default.
    EXPECT_EQ(FileOrMissing(elsewhere + "\\Readers\\usb.cfg"), "<missing>");
    EXPECT_EQ(FileOrMissing(elsewhere + "\\Client\\client.dat"), "<missing>");
    // The default folder must not even exist, which shows that the typed folder replaced it before
    // anything was created.
    EXPECT_EQ(GetFileAttributesA(m_destination.c_str()), INVALID_FILE_ATTRIBUTES);

    // The record.
    EXPECT_EQ(RecordValue("DestinationPath"), elsewhere);
    // The list has a comma at both ends as well as between the names. The group readers.inf is
    // recorded next to its chosen child com.inf; client.inf and usb.inf are absent.
    EXPECT_EQ(RecordValue("InstalledComponents"), ",setup.inf,core.inf,tools.inf,readers.inf,com.inf,");

    // The shortcuts in the folder chosen, the record of that folder, the desktop one asked for.
    const std::string folder = SpecialFolder(CSIDL_PROGRAMS) + "\\Morvalen\\Шлюз тест";
    EXPECT_TRUE(Exists(folder + "\\Readme.lnk")) << folder;
    EXPECT_TRUE(Exists(folder + "\\Core.lnk")) << folder;
    EXPECT_FALSE(Exists(SpecialFolder(CSIDL_PROGRAMS) + "\\Шлюз"));
    const std::string desktop = SpecialFolder(CSIDL_DESKTOPDIRECTORY);
    // Box 1018 was ticked, yet only Readme gets a desktop shortcut: the user's choice applies to
    // entries that ask for one.
    EXPECT_NE(GetFileAttributesA((desktop + "\\Readme.lnk").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetFileAttributesA((desktop + "\\Core.lnk").c_str()), INVALID_FILE_ATTRIBUTES);
    auto recorded = ReadRegistryString(HKEY_LOCAL_MACHINE, (std::string(kProductKey) + "\\Links").c_str(),
                                       "Gate.Programs");
    ASSERT_TRUE(recorded.has_value());
    EXPECT_EQ(*recorded, folder);
    // The desktop is not among the folders SetUp clears, so the test takes its shortcut away
    // itself.
    DeleteFileA((desktop + "\\Readme.lnk").c_str());
}

TEST_F(ShapingPagesRun, ASelectionWithoutEitherReaderCannotGoOn)
{
    // Unticking COM leaves neither reader. Cancel, answered with 2, brings the page back so that
    // the driver records it a second time with the new selection. The first components rule is
    // spent by then, and the second tries Next on a button that is disabled.
    const std::string script = RulesToDestination(m_destination) +
                               "match \"не существует\" press Yes\n"
                               "caption \"Тип установки\" click 2004 press Next\n"
                               "caption \"Компоненты программного продукта\" choose 1005 \"COM\" key 1005 "
                               "Space press Cancel times 1\n"
                               "match \"" +
                               std::string(kConfirm) +
                               "\" press 2 times 1\n"
                               "caption \"Компоненты программного продукта\" press Next\n"
                               "match \"" +
                               std::string(kConfirm) + "\" press 1\n";
    SetupResult r = RunSetup(m_dist.SetupExe(), "-w", script);
    // 1223 is the Win32 code ERROR_CANCELLED, the exit code these tests expect whenever the wizard
    // is left before installing.
    EXPECT_EQ(r.exitCode, 1223) << r.driver.error << r.driver.transcriptText;
    auto pages = r.Boxes("Для установки компонента установите");
    ASSERT_EQ(pages.size(), 2u) << r.driver.transcriptText;
    // First as offered; after COM is unticked, USB not chosen: Next stays disabled.
    auto nextEnabled = [](const TranscriptBox& box) {
        // 12324 is the id Windows gives the Next button of a wizard. A page without that button
        // counts as disabled.
        for (const TranscriptButton& button : box.buttons)
            if (button.id == 12324)
                return button.enabled;
        return false;
    };
    EXPECT_TRUE(nextEnabled(*pages[0]));
    EXPECT_FALSE(nextEnabled(*pages[1])) << r.driver.transcriptText;
    const TranscriptControl* tree = pages[1]->Control(1005);
    ASSERT_NE(tree, nullptr);
    // The size is checked first because the items and images are then taken by position: 3 is the
    // readers' group, 4 is COM and 5 is USB.
    ASSERT_EQ(tree->items.size(), 6u) << r.driver.transcriptText;
    EXPECT_EQ(tree->items[4].Text(), "COM");
    EXPECT_EQ(tree->items[4].depth, 1);
    // both readers unticked, their group ticked
    ASSERT_EQ(tree->images.size(), 6u);
    // Image 0 is a ticked box and 1 an empty one. The group keeps its tick after losing both
    // children, and that is the state that must block Next.
    EXPECT_EQ(tree->images[3], 0);
    EXPECT_EQ(tree->images[4], 1);
    EXPECT_EQ(tree->images[5], 1);
    // The driver could not carry out its rule for this second showing, which confirms from its
    // side that Next was not to be pressed.
    EXPECT_TRUE(pages[1]->unanswered) << r.driver.transcriptText;
    // Nothing was installed; the folder the destination page made is all there is.
    EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, kProductKey));
    EXPECT_EQ(FileOrMissing(Product("Core\\core.dat")), "<missing>");
}

TEST_F(ShapingPagesRun, TheFolderBrowserStartsOnTheTypedFolderAndGivesTheChosenOne)
{
    // Typed with a trailing "\\": the browser's answer is the folder's own spelling. A folder
    // outside the user's profile: Wine's browser cannot open on a folder below the profile.
    const std::string folder = "C:\\windows";
    // Both answers run through the same steps, so only the last comparison tells them apart: OK
    // must replace the typed text, Cancel must leave it alone.
    for (const bool confirm : {false, true}) {
        SCOPED_TRACE(confirm ? "OK" : "Cancel");
        // RulesToDestination does not serve here because it presses Next. This rule types the
        // folder, clicks 1006 to open the browser and leaves the page open. It holds once, so when
        // the page is seen again the later rule cancels it.
        const std::string script = "caption \"Добро пожаловать\" press Next\n"
                                   "caption \"Лицензионное соглашение\" click 1022 press Next\n"
                                   "caption \"Информация о пользователе\" type 2047 \"Иван\" press Next\n"
                                   "caption \"Папка установки\" type 2008 " +
                                   Quoted(folder + "\\") + " click 1006 leave times 1\n" +
                                   "match \"Выбор папки для установки\" press " + (confirm ? "OK" : "Cancel") + "\n" +
                                   "caption \"Папка установки\" press Cancel\n" + "match \"" + kConfirm +
                                   "\" press 1\n";
        SetupResult r = RunSetup(m_dist.SetupExe(), "-w", script);
        EXPECT_EQ(r.exitCode, 1223) << r.driver.error << r.driver.transcriptText;
        auto browsers = r.Boxes("Выбор папки для установки");
        ASSERT_EQ(browsers.size(), 1u) << r.driver.transcriptText;
        // the status line shows the folder it starts on
        EXPECT_NE(browsers[0]->text.find(folder), std::string::npos) << r.driver.transcriptText;
        auto pages = r.Boxes("Папка для установки:");
        // The page is recorded before and after the browser, and the second record holds the
        // result.
        ASSERT_EQ(pages.size(), 2u) << r.driver.transcriptText;
        const TranscriptControl* edit = pages[1]->Control(2008);
        ASSERT_NE(edit, nullptr);
        // The typed text is "C:\windows\". After OK the field reads "C:\windows", and after Cancel
        // it still ends with the backslash.
        EXPECT_EQ(edit->text, confirm ? folder : folder + "\\");
    }
}

// Run with a small drive S: of 4 MB (a test of its own): the tools' 5 MB do not fit there.
TEST_F(ShapingPagesRun, ASelectionThatDoesNotFitKeepsTheComponentsPage)
{
    // Without the drive the test is skipped, not failed, because the shortage of space cannot be
    // produced in another way here.
    if (GetDriveTypeA("S:\\") == DRIVE_NO_ROOT_DIR)
        GTEST_SKIP() << "no small drive S: in this prefix";
    // The tool file grows to 5,242,880 bytes, more than the 4,194,304 of the whole drive. It has
    // to be written before setup runs.
    m_dist.Bytes("Tools\\tool.txt", std::string(5 * 1024 * 1024, 't'));
    // The first Next meets the message about space, and its rule is then spent. The second
    // components rule unticks Tools and goes on. The run is cancelled on the shortcuts page, which
    // is far enough to show that the smaller selection was accepted.
    const std::string script = RulesToDestination("S:\\Gate") +
                               "match \"не существует\" press Yes\n"
                               "caption \"Тип установки\" click 2004 press Next\n"
                               "caption \"Компоненты программного продукта\" press Next times 1\n"
                               "match \"не хватает\" press OK\n"
                               "caption \"Компоненты программного продукта\" choose 1005 \"Tools\" key 1005 Space "
                               "press Next\n"
                               "caption \"Меню и Ярлыки\" press Cancel\n"
                               "match \"" +
                               std::string(kConfirm) + "\" press 1\n";
    SetupResult r = RunSetup(m_dist.SetupExe(), "-w", script);
    EXPECT_EQ(r.exitCode, 1223) << r.driver.error << r.driver.transcriptText;
    auto full = r.Boxes("Для установки не хватает доступного места на диске!");
    ASSERT_EQ(full.size(), 1u) << r.driver.transcriptText;
    EXPECT_EQ(DescribeButtons(*full[0]), "1:ОК"); // the system's own box, in Russian
    // the page stayed; without the tools the selection fits and Next goes on
    auto pages = r.Boxes("Для установки компонента установите");
    // Two records of the components page mean that the refusal returned to it. The single
    // shortcuts page checked next shows that only the second try got through.
    ASSERT_EQ(pages.size(), 2u) << r.driver.transcriptText;
    EXPECT_EQ(r.Boxes("Введите имя папки").size(), 1u) << r.driver.transcriptText;
    EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, kProductKey));
}

// Starts each test from an installed product with the client and the COM reader but without the
// tools and the USB reader, so there is something to add and something to remove both at the top
// level and inside the group.
class ShapingMaintenance : public ShapingPagesRun {
protected:
    void SetUp() override
    {
        // The product must be written before InstallFirst can install it.
        ShapingPagesRun::SetUp();
        SetupResult r = InstallFirst(
            Instructions(1, "setup.inf\r\ncore.inf\r\nclient.inf\r\nreaders.inf\r\ncom.inf\r\n"));
        // A fatal failure in SetUp keeps googletest from running the test body, so no test goes on
        // without the first installation.
        ASSERT_EQ(r.exitCode, 0) << r.driver.error << r.driver.transcriptText << FailedRunsLog();
        ASSERT_EQ(FileOrMissing(Product("Client\\client.dat")), ProductFiles::kClientData);
    }
};

TEST_F(ShapingMaintenance, AddAndRemoveComponentsThroughThePages)
{
    // The components caption contains the shorter maintenance caption, so its rule stands first
    // although the maintenance page comes up earlier. The four Space keys tick Tools, untick
    // Client, tick USB and untick COM. Taking USB before COM keeps one reader chosen throughout.
    const std::string script = "caption \"Добавить/Удалить компоненты\" choose 1005 \"Tools\" key 1005 Space "
                               "choose 1005 \"Client\" key 1005 Space choose 1005 \"USB\" key 1005 Space "
                               "choose 1005 \"COM\" key 1005 Space press Next\n"
                               "caption \"Добавить/Удалить\" press Next\n"
                               "caption \"Финиш\" press Finish\n"
                               "match \"" +
                               std::string(kCompleted) + "\" press OK\n";
    // This runs the Setup.exe in the product folder, not the one in the distribution, and that is
    // what brings up the maintenance pages.
    SetupResult r = RunSetup(Product("Setup.exe"), "-w", script);
    ASSERT_EQ(r.exitCode, 0) << r.driver.error << r.driver.transcriptText << FailedRunsLog();
    auto summaries = r.Boxes("Выбран тип установки");
    ASSERT_EQ(summaries.size(), 1u) << r.driver.transcriptText;
    // The summary lists only the differences. The core and the readers' group stay installed and
    // are named in neither list.
    EXPECT_NE(summaries[0]->text.find("Устанавливаемые компоненты: \r\n\tTools\r\n\tUSB\r\n"
                                      "Удаляемые компоненты: \r\n\tClient\r\n\tCOM\r\n"),
              std::string::npos)
        << summaries[0]->text;
    EXPECT_EQ(FileOrMissing(Product("Tools\\tool.txt")), "tool\r\n");
    EXPECT_EQ(FileOrMissing(Product("Readers\\usb.cfg")), "usb reader\r\n");
    EXPECT_EQ(FileOrMissing(Product("Readers\\com.cfg")), "<missing>");
    EXPECT_EQ(FileOrMissing(Product("Client\\client.dat")), "<missing>");
    EXPECT_EQ(FileOrMissing(Product("Core\\core.dat")), ProductFiles::kCoreData);
    // The record follows the order of the components in the scripts, not the order of the clicks:
    // tools.inf stands before readers.inf, and usb.inf takes the place of com.inf at the end.
    EXPECT_EQ(RecordValue("InstalledComponents"), ",setup.inf,core.inf,tools.inf,readers.inf,usb.inf,");
}

TEST_F(ShapingMaintenance, RemoveAllThroughThePages)
{
    // Control 2034 chooses the removal of everything. Two questions may follow, about files left
    // behind and about a deletion, and both are answered Yes. The default rule presses OK on
    // whatever box has no rule of its own.
    const std::string script = "caption \"Добавить/Удалить\" click 2034 press Next\n"
                               "caption \"Финиш\" press Finish\n"
                               "match \"остались файлы\" press Yes\n"
                               "match \"будет удалена\" press Yes\n"
                               "default press OK\n";
    SetupResult r = RunSetup(Product("Setup.exe"), "-w", script);
    ASSERT_EQ(r.exitCode, 0) << r.driver.error << r.driver.transcriptText << FailedRunsLog();
    // The components page is passed over.
    EXPECT_TRUE(r.Boxes("Для установки компонента установите").empty()) << r.driver.transcriptText;
    auto summaries = r.Boxes("Выбран тип установки");
    ASSERT_EQ(summaries.size(), 1u) << r.driver.transcriptText;
    // Here the whole installed tree is listed, by title, with COM one tab deeper than its group.
    // Tools and USB were never installed, so the expected text does not name them.
    EXPECT_NE(summaries[0]->text.find("Удалить всё\r\nУдаляемые компоненты: \r\n\tЯдро\r\n\tClient\r\n"
                                      "\tСчитыватели\r\n\t\tCOM"),
              std::string::npos)
        << summaries[0]->text;
    EXPECT_EQ(r.Boxes(texts::kRemovalComplete).size(), 1u) << r.driver.transcriptText;
    // The product's key must be gone as well as the files, since a leftover key would still record
    // the product as installed.
    EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, kProductKey));
    EXPECT_EQ(FileOrMissing(Product("Core\\core.dat")), "<missing>");
    EXPECT_EQ(FileOrMissing(Product("Client\\client.dat")), "<missing>");
    EXPECT_EQ(FileOrMissing(Product("Readers\\com.cfg")), "<missing>");
}

} // namespace
} // namespace e2e
