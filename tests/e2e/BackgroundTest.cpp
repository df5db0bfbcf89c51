// The background window of an interactive run: shown with the run's title behind the wizard and
// the installation, the billboards of the selected components while the files are copied, its
// close box, and none of it with -w.
#include "ProductFixture.h"

#include "e2esupport/TestArguments.h"
#include "e2esupport/TextFiles.h"
#include "e2esupport/WindowsPath.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace e2e {
namespace {

// Runs setup.exe with scripted answers and checks its background window from two sides: the
// windows and boxes in the driver's transcript, and the lines the run leaves in the product's
// Setup.log. The fixture writes a product whose components name bitmaps of different sizes, so a
// logged size also identifies the picture. Several tests install silently first and then reinstall
// interactively, which brings the copying on after a single question. RunLog cuts the log down to
// the latest run, so it has to be read after the run being tested. Tests that send messages to the
// window do so from a second thread while RunSetup is busy, and check the results once that thread
// has been joined.
const char kClass[] = "SetupBackground";
// Agrees to reinstall over the version found; other boxes get OK.
const char kReinstallYes[] = "match \"Найдена установленная версия\" press Yes\ndefault press OK\n";
// Cancels at the first box and confirms the question about leaving, so the run ends before
// anything is installed.
const char kCancelWizard[] = "first press 2\nmatch \"Если Вы выйдете\" press 1\ndefault press OK\n";

// A bottom-up 24-bit bitmap file of one colour.
std::string BitmapFile(int width, int height, BYTE red, BYTE green, BYTE blue)
{
    // Bitmap rows are padded to a multiple of four bytes. A width of 30 gives 90 bytes of pixels
    // and a row of 92; a width of 8 gives 24 and needs no padding.
    const int row = (width * 3 + 3) & ~3;
    const DWORD bits = static_cast<DWORD>(row * height);
    BITMAPFILEHEADER file = {};
    BITMAPINFOHEADER info = {};
    // Stored low byte first, this puts the letters BM at the start of the file.
    file.bfType = 0x4D42;
    // The pixels follow the two headers directly, at offset 14 + 40 = 54. A 30x20 picture has 20
    // rows of 92 bytes, 1840 in all, and so a file size of 1894.
    file.bfOffBits = sizeof file + sizeof info;
    file.bfSize = file.bfOffBits + bits;
    info.biSize = sizeof info;
    info.biWidth = width;
    // A positive height is what marks the rows as bottom-up.
    info.biHeight = height;
    info.biPlanes = 1;
    info.biBitCount = 24;
    info.biSizeImage = bits;
    std::string bytes(reinterpret_cast<const char*>(&file), sizeof file);
    bytes.append(reinterpret_cast<const char*>(&info), sizeof info);
    std::string line;
    // A 24-bit pixel is stored blue first, then green, then red.
    for (int x = 0; x < width; ++x)
        line += std::string{static_cast<char>(blue), static_cast<char>(green), static_cast<char>(red)};
    // Fills the row up to its padded length with zero bytes; without this the later rows would be
    // read shifted.
    line.resize(static_cast<size_t>(row), '\0');
    // One colour makes the rows identical, so a single line can be repeated and their order does
    // not matter.
    for (int y = 0; y < height; ++y)
        bytes += line;
    return bytes;
}

// How often `needle` occurs in `text`.
size_t Count(const std::string& text, const std::string& needle)
{
    size_t count = 0;
    // The search resumes behind the whole match, so overlapping occurrences count once: "aa" is
    // found once in "aaa". The needle must not be empty, as its length is what moves the search
    // on.
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + needle.size()))
        ++count;
    return count;
}

// Gives the first window of the background's class, or null when the run showed none. The pointer
// leads into the result passed in, so that result must outlive it.
const TranscriptWindow* BackgroundOf(const SetupResult& r)
{
    for (const TranscriptWindow& window : r.driver.transcript.windows)
        if (window.windowClass == kClass)
            return &window;
    return nullptr;
}

// The product of the e2e tests with billboards: `core`, `client` and `tools` are the
// [Billboards] lines of those components (none when empty); tools is left out of the installation.
class BackgroundRun : public InstallBase {
protected:
    // Writes the scripts of the components and the three pictures. The billboard arguments are
    // pasted in front of the next section header, so each of their lines must end with a line
    // break. Call it again to change the settings for another run.
    void WriteBillboardProduct(const std::string& settings, const std::string& core, const std::string& client,
                               const std::string& tools = "")
    {
        // The section header is written only together with lines, so an empty argument gives a
        // component without a billboard section, not one with an empty section.
        WriteProduct(m_dist, core.empty() ? "" : "[Billboards]\r\n" + core, settings);
        const std::string disks = "[SourceDisksNames]\r\n1=\"Шлюз\",,,\r\n";
        m_dist.Script("client.inf", "[Settings]\r\nTitle=Client\r\nInstallDefault=1,0,1\r\n" +
                                        (client.empty() ? "" : "[Billboards]\r\n" + client) +
                                        "[DefaultInstall]\r\nCopyFiles=Client.Files\r\n[DefaultUninstall]\r\n"
                                        "DelFiles=Client.Files\r\n[Client.Files]\r\nclient.dat\r\n"
                                        "[DestinationDirs]\r\nDefaultDestDir=65600\r\n" +
                                        disks + "[SourceDisksFiles]\r\nclient.dat=1,Client\r\n");
        m_dist.Script("tools.inf", "[Settings]\r\nTitle=Tools\r\nInstallDefault=0,0,1\r\n" +
                                       (tools.empty() ? "" : "[Billboards]\r\n" + tools) +
                                       "[DefaultInstall]\r\nCopyFiles=Tools.Files\r\n[DefaultUninstall]\r\n"
                                       "DelFiles=Tools.Files\r\n[Tools.Files]\r\ntool.txt\r\n"
                                       "[DestinationDirs]\r\nDefaultDestDir=65600\r\n" +
                                       disks + "[SourceDisksFiles]\r\ntool.txt=1,Tools\r\n");
        // Each picture has its own size, which lets the log lines of the tests be told apart by
        // "30x20", "40x10" or "8x8".
        m_dist.Bytes("red.bmp", BitmapFile(30, 20, 255, 0, 0));
        m_dist.Bytes("green.bmp", BitmapFile(40, 10, 0, 255, 0));
        m_dist.Bytes("blue.bmp", BitmapFile(8, 8, 0, 0, 255));
    }
    // The product without tools installed silently, then the distribution's interactive run reinstalling
    // it at once (Yes on the question about the installed version): no wizard in the way of the copy.
    SetupResult InstallAndReinstall(const std::string& arguments = "", const std::string& script = kReinstallYes)
    {
        // The component list leaves out tools.inf, so the tools component and its billboard stay
        // out of the reinstallation as well.
        SetupResult first = InstallFirst(Instructions(4, "setup.inf\r\ncore.inf\r\nclient.inf\r\n"));
        // A fatal check cannot be used in a function that returns a value, so a failed first
        // installation is recorded and the second run still takes place.
        EXPECT_EQ(first.exitCode, 0) << first.driver.transcriptText;
        // A caller that passes its own script has to answer the question about the installed
        // version in it.
        return RunSetup(m_dist.SetupExe(), arguments, script);
    }
    // The product's log from the last run's start on.
    std::string RunLog()
    {
        // The log keeps earlier runs, so the search goes backwards for the latest start line. If
        // there is none, the whole log is returned and a failing check can still print it.
        std::string log = ReadAnsiText(Product("Setup.log"));
        size_t last = log.rfind("Setup started ...");
        return last == std::string::npos ? log : log.substr(last);
    }
    std::string Dist(const std::string& name) const { return m_dist.PathOf(name); }
};

// Each case cancels the wizard, since the caption can be judged without installing anything. The
// four runs therefore share one destination, and only the scripts are written anew.
TEST_F(BackgroundRun, TheWindowCarriesTheRunsTitleAndMinusWHasNone)
{
    struct {
        const char* name;
        const char* settings;
        const char* arguments;
        const char* caption; // null: no window at all
    } const cases[] = {
        {"the setup title", "SetupTitle=\"Установка Шлюза\"\r\n", "", "Установка Шлюза"},
        {"no setup title: the program's name", "", "", "setup"},
        {"safe mode", "SetupTitle=\"Установка Шлюза\"\r\n", "-safe", "Установка Шлюза : [SAFE MODE]"},
        {"-w", "SetupTitle=\"Установка Шлюза\"\r\n", "-w", nullptr},
    };
    for (const auto& c : cases) {
        WriteBillboardProduct(c.settings, "", "");
        SetupResult r = RunSetup(m_dist.SetupExe(), std::string(c.arguments) + " -d " + Quote(m_destination),
                                 std::string(kCancelWizard) + "default press Yes\n");
        // 1223 is the Windows code ERROR_CANCELLED, the exit code of a run the user gave up.
        EXPECT_EQ(r.exitCode, 1223) << c.name << "\n" << r.driver.transcriptText;
        EXPECT_EQ(r.Boxes("Если Вы выйдете").size(), 1u) << c.name << "\n" << r.driver.transcriptText;
        const TranscriptWindow* window = BackgroundOf(r);
        if (!c.caption) {
            // The whole window list has to be empty, which is stricter than finding no window of
            // the background's class.
            EXPECT_TRUE(r.driver.transcript.windows.empty()) << c.name << "\n" << r.driver.transcriptText;
            continue;
        }
        ASSERT_NE(window, nullptr) << c.name << "\n" << r.driver.transcriptText;
        EXPECT_EQ(window->caption, c.caption) << c.name;
        // The caption check looks at the first match only; this one makes sure that no second
        // window was reported.
        EXPECT_EQ(r.driver.transcript.windows.size(), 1u) << c.name << "\n" << r.driver.transcriptText;
    }
}

TEST_F(BackgroundRun, TheBillboardsOfTheSelectedComponentsFollowTheCopy)
{
    // period absent: a new billboard at every copied file, the same picture twice shown twice,
    // and the last one stays; a component that is not installed adds nothing
    WriteBillboardProduct("SetupTitle=\"Установка Шлюза\"\r\nGradientColors=300,abc,0x40,,7\r\n", "red.bmp\r\n",
                          "green.bmp\r\nred.bmp\r\n", "blue.bmp\r\n");
    SetupResult r = InstallAndReinstall();
    ASSERT_EQ(r.exitCode, 0) << r.driver.transcriptText << RunLog();
    const TranscriptWindow* window = BackgroundOf(r);
    ASSERT_NE(window, nullptr) << r.driver.transcriptText;
    EXPECT_EQ(window->caption, "Установка Шлюза");
    // the question came over the background window with its title
    auto found = r.Boxes(texts::kFound);
    ASSERT_EQ(found.size(), 1u) << r.driver.transcriptText;
    EXPECT_EQ(found[0]->caption, "Установка Шлюза");

    std::string log = RunLog();
    // The numbers fill top and bottom red, green, blue in turn. 300 keeps its low byte, 44; "abc"
    // counts as 0; 0x40 is read as hexadecimal 64; the empty fourth is 0; 7 is the bottom green;
    // the absent sixth is 0.
    EXPECT_NE(log.find("Background : top RGB(44,0,64), bottom RGB(0,7,0), period 0 ms\r\n"), std::string::npos) << log;
    // Core's picture comes first, then the client's two in the order of their lines. The repeated
    // name is kept, not merged.
    EXPECT_NE(log.find("Billboards : \"red.bmp\" \"green.bmp\" \"red.bmp\"\r\n"), std::string::npos) << log;
    const std::string red = "Billboard \"" + Dist("red.bmp") + "\" shown (30x20)\r\n";
    const std::string green = "Billboard \"" + Dist("green.bmp") + "\" shown (40x10)\r\n";
    EXPECT_EQ(Count(log, red), 2u) << log;
    EXPECT_EQ(Count(log, green), 1u) << log;
    // Counts shown lines of whatever picture, so together with the two counts above it rules out a
    // fourth billboard.
    EXPECT_EQ(Count(log, "\" shown ("), 3u) << log;
    // in list order, all while the queue ran
    size_t start = log.find("Started enqueued file operations.");
    size_t end = log.find("Finished enqueued file operations.");
    // The second search for red starts one character behind the first hit, so it finds the
    // repeated showing.
    size_t first = log.find(red), second = log.find(green), third = log.find(red, first + 1);
    ASSERT_NE(start, std::string::npos) << log;
    // A text that was not found gives npos, the largest value, so a billboard missing from the log
    // breaks this chain of comparisons.
    EXPECT_LT(start, first) << log;
    EXPECT_LT(first, second) << log;
    EXPECT_LT(second, third) << log;
    EXPECT_LT(third, end) << log;
    // The picture of the component left out must not appear in the log at all, not even in the
    // list of billboards.
    EXPECT_EQ(log.find("blue.bmp"), std::string::npos) << log;
}

TEST_F(BackgroundRun, AMaintenanceWizardsFinishShowsTheBillboardsOfEverySelectedComponent)
{
    WriteBillboardProduct("", "red.bmp\r\n", "green.bmp\r\n", "blue.bmp\r\n");
    // Tools is left out here so that the maintenance run has something to add.
    SetupResult first = InstallFirst(Instructions(4, "setup.inf\r\ncore.inf\r\nclient.inf\r\n"));
    ASSERT_EQ(first.exitCode, 0) << first.driver.transcriptText;
    // tools added through the pages: the installed components stay selected and keep their pictures
    SetupResult r = RunSetup(Product("Setup.exe"), "",
                             "caption \"Добавить/Удалить компоненты\" choose 1005 \"Tools\" key 1005 Space press Next\n"
                             "caption \"Добавить/Удалить\" press Next\n"
                             "caption \"Финиш\" press 12325\ndefault press OK\n");
    ASSERT_EQ(r.exitCode, 0) << r.driver.transcriptText << RunLog();
    ASSERT_NE(BackgroundOf(r), nullptr) << r.driver.transcriptText;
    // Shows that the key press on the component page really selected Tools; without it the
    // billboard list would prove little.
    EXPECT_EQ(FileOrMissing(Product("Tools\\tool.txt")), "tool\r\n");
    std::string log = RunLog();
    // Only tools is new in this run, yet the pictures of core and client are listed before its
    // own.
    EXPECT_NE(log.find("Billboards : \"red.bmp\" \"green.bmp\" \"blue.bmp\"\r\n"), std::string::npos) << log;
    // The run was started from the product's Setup.exe, but the picture is found in the
    // distribution folder. It belongs to a component that was installed already.
    EXPECT_NE(log.find("Billboard \"" + Dist("red.bmp") + "\" shown (30x20)\r\n"), std::string::npos) << log;
}

TEST_F(BackgroundRun, APeriodKeepsTheFirstBillboardWhileTheFilesAreCopiedQuickly)
{
    // The period is given in seconds and logged in milliseconds: 60 becomes 60000. That is far
    // longer than copying these few small files takes.
    WriteBillboardProduct("BillboardsPeriod=60\r\n", "red.bmp\r\n", "green.bmp\r\n");
    SetupResult r = InstallAndReinstall();
    ASSERT_EQ(r.exitCode, 0) << r.driver.transcriptText << RunLog();
    std::string log = RunLog();
    // Without GradientColors the background runs from blue at the top to black at the bottom.
    EXPECT_NE(log.find("Background : top RGB(0,0,255), bottom RGB(0,0,0), period 60000 ms\r\n"), std::string::npos)
        << log;
    EXPECT_EQ(Count(log, "Billboard \"" + Dist("red.bmp") + "\" shown (30x20)\r\n"), 1u) << log;
    // One billboard in total means that green.bmp was never reached, although its component was
    // copied too.
    EXPECT_EQ(Count(log, "\" shown ("), 1u) << log;
}

TEST_F(BackgroundRun, MissingOrBrokenPicturesAreSkipped)
{
    WriteBillboardProduct("", "absent.bmp\r\nbroken.bmp\r\n", "notes.bmp\r\ngreen.bmp\r\n");
    // Starts with the BM signature but has no usable headers, so it gets past a look at the first
    // two bytes; notes.bmp fails even that.
    m_dist.Bytes("broken.bmp", "BM this is no picture");
    m_dist.Bytes("notes.bmp", "plain text\r\n");
    SetupResult r = InstallAndReinstall();
    ASSERT_EQ(r.exitCode, 0) << r.driver.transcriptText << RunLog();
    // A bad picture is reported in the log only; no error box may interrupt the installation.
    EXPECT_TRUE(r.Boxes("Error").empty()) << r.driver.transcriptText;
    std::string log = RunLog();
    // A picture that is not found is logged by its bare name with the folders searched, while one
    // that was found but cannot be loaded is logged with its full path.
    EXPECT_NE(log.find("Billboard \"absent.bmp\" not found along \"" + m_dist.Path()), std::string::npos) << log;
    EXPECT_NE(log.find("Billboard \"" + Dist("broken.bmp") + "\" can't be loaded"), std::string::npos) << log;
    EXPECT_NE(log.find("Billboard \"" + Dist("notes.bmp") + "\" can't be loaded"), std::string::npos) << log;
    // Three failures in front of it do not keep the last picture from being shown.
    EXPECT_EQ(Count(log, "Billboard \"" + Dist("green.bmp") + "\" shown (40x10)\r\n"), 1u) << log;
    // the files are all there
    EXPECT_EQ(FileOrMissing(Product("Core\\core.dat")), ProductFiles::kCoreData);
    EXPECT_EQ(FileOrMissing(Product("Client\\client.dat")), ProductFiles::kClientData);
}

TEST_F(BackgroundRun, APictureOfACabinetIsTakenOutIntoTheRunsFolder)
{
    std::optional<std::string> cabinet = FindTestArgument("billboardcab");
    // The cabinet comes from outside the test, so a run without the argument fails here with a
    // hint instead of failing later on a missing billboard.
    ASSERT_TRUE(cabinet) << "no --billboardcab=<cabinet holding billboard1.bmp> given";
    // the picture is in the cabinet only; a name that leaves the run's folder is never written
    WriteBillboardProduct("", "billboard1.bmp=pictures.cab\r\n",
                          "..\\billboard1.bmp=pictures.cab\r\nred.bmp=red.bmp\r\n");
    // Copied under the name the scripts use. The bitmap itself is not placed beside it, so a
    // picture that is shown must have been extracted.
    ASSERT_TRUE(CopyFileA(ToWindowsPath(*cabinet).c_str(), Dist("pictures.cab").c_str(), FALSE));
    SetupResult r = InstallAndReinstall();
    ASSERT_EQ(r.exitCode, 0) << r.driver.transcriptText << RunLog();
    std::string log = RunLog();
    // The list names the pictures as written before the equals sign, without their cabinets. The
    // name with ".." is still listed; it is the extraction that must not follow it.
    EXPECT_NE(log.find("Billboards : \"billboard1.bmp\" \"..\\billboard1.bmp\" \"red.bmp\"\r\n"), std::string::npos)
        << log;
    // taken from the run's temporary folder, the second folder of the billboards' search
    size_t at = log.find("\\billboard1.bmp\" shown (240x100)\r\n");
    ASSERT_NE(at, std::string::npos) << log;
    // Goes back from the end of the path to the start of the same log line. The 11 characters
    // skipped next are the word Billboard, a space and the quote, which leaves the folder alone.
    size_t begin = log.rfind("Billboard \"", at);
    std::string path = log.substr(begin + 11, at - begin - 11);
    EXPECT_NE(path.find("\\stt"), std::string::npos) << path;
    // Rules out that the picture was found in, or extracted into, the distribution folder.
    EXPECT_EQ(path.find(m_dist.Path()), std::string::npos) << path;
    // a cabinet named as the picture itself is the picture
    EXPECT_NE(log.find("Billboard \"" + Dist("red.bmp") + "\" shown (30x20)\r\n"), std::string::npos) << log;
    char temp[MAX_PATH] = "";
    GetTempPathA(MAX_PATH, temp);
    // One level above the run's own folder is the temporary folder itself, which is where
    // "..\billboard1.bmp" would have landed. GetTempPathA ends its result with a backslash, so the
    // name can be appended directly.
    EXPECT_EQ(GetFileAttributesA((std::string(temp) + "billboard1.bmp").c_str()), INVALID_FILE_ATTRIBUTES);
}

// Posts close requests to the run's background window from the moment `ready` says so until it is gone.
class Closer {
public:
    // The predicate is called on the new thread, again and again, so what it shares with the test
    // must be atomic. Whatever it captures by reference has to be declared before the Closer, so
    // that it outlives the thread.
    template <typename Ready>
    explicit Closer(Ready ready)
        : m_thread([this, ready]() {
              // A limit of 90 seconds ends the loop even if the window never appears.
              const DWORD until = GetTickCount() + 90000;
              HWND window = nullptr;
              while (!m_bStop && GetTickCount() < until) {
                  // The handle is looked up until it is found and then kept, so that its
                  // disappearance can be noticed.
                  if (!window)
                      window = FindWindowA(kClass, nullptr);
                  if (window && !IsWindow(window))
                      break;
                  // The predicate is asked before posting, and only requests that were really
                  // posted are counted. Posting does not wait for the window to answer.
                  if (window && ready(window) && PostMessageA(window, WM_CLOSE, 0, 0))
                      ++m_nPosted;
                  Sleep(30);
              }
          })
    {
    }
    ~Closer()
    {
        // The flag has to be set before joining, or the destructor could wait for the full time
        // limit.
        m_bStop = true;
        m_thread.join();
    }
    int Posted() const { return m_nPosted; }

private:
    std::atomic<bool> m_bStop{false};
    std::atomic<int> m_nPosted{0};
    // Declared last on purpose: members are initialised in this order, and the thread uses the two
    // above as soon as it starts.
    std::thread m_thread;
};

TEST_F(BackgroundRun, ClosingTheWindowAsksTheWizardsCancelQuestion)
{
    WriteBillboardProduct("", "", "");
    int posted = 0;
    // Declared outside the block so that the checks below run after the Closer's thread has ended.
    SetupResult r;
    {
        // once: the wizard answers the first request with its question
        std::atomic<bool> once{false};
        // The exchange returns the old value, so the predicate is true on its first call and false
        // on later ones: exactly one request goes out.
        Closer closer([&](HWND) { return !once.exchange(true); });
        // the welcome page is left alone: only the close request can bring the question
        r = RunSetup(m_dist.SetupExe(), "-d " + Quote(m_destination),
                     "caption \"Добро пожаловать\" leave\nmatch \"Если Вы выйдете\" press 1\n", "", 60);
        // Has to be read here, while the Closer still exists.
        posted = closer.Posted();
    }
    EXPECT_EQ(posted, 1);
    EXPECT_EQ(r.exitCode, 1223) << r.driver.transcriptText;
    EXPECT_EQ(r.Boxes("Если Вы выйдете").size(), 1u) << r.driver.transcriptText;
    // Cancelling on the welcome page must not leave even the destination folder behind.
    EXPECT_FALSE(FileExists(m_destination));
}

TEST_F(BackgroundRun, ItsSystemMenuOpensTheAboutBoxOverTheWizard)
{
    WriteBillboardProduct("", "", "");
    SetupResult r;
    {
        // the About command first; once its box is gone (it disables the window while it is up),
        // the close request ends the run
        std::atomic<int> step{0};
        // Each step waits for proof of the previous one. The disabled window shows that the About
        // box is up, and the window enabled again shows that it is gone. Closing without waiting
        // for both could reach the window while the box still blocks it.
        std::thread commands([&]() {
            const DWORD until = GetTickCount() + 60000;
            HWND window = nullptr;
            while (step < 3 && GetTickCount() < until) {
                if (!window)
                    window = FindWindowA(kClass, nullptr);
                // 16 lies far below 0xF000, where the system's own menu commands begin, and leaves
                // free the low four bits that Windows uses itself.
                if (window && step == 0 && IsWindowEnabled(window) && PostMessageA(window, WM_SYSCOMMAND, 16, 0))
                    step = 1;
                else if (window && step == 1 && !IsWindowEnabled(window))
                    step = 2;
                else if (window && step == 2 && IsWindowEnabled(window) && PostMessageA(window, WM_CLOSE, 0, 0))
                    step = 3;
                Sleep(50);
            }
        });
        r = RunSetup(m_dist.SetupExe(), "-d " + Quote(m_destination),
                     "caption \"Добро пожаловать\" leave\ncaption \"О программе установки\" press OK\n"
                     "match \"Если Вы выйдете\" press 1\n",
                     "", 60);
        // Releases the thread if the run ended before its steps were through; otherwise the join
        // would last until the 60 seconds are over.
        step = 3;
        commands.join();
    }
    EXPECT_EQ(r.exitCode, 1223) << r.driver.transcriptText;
    auto about = r.Boxes("О программе установки");
    ASSERT_EQ(about.size(), 1u) << r.driver.transcriptText;
    EXPECT_EQ(about[0]->answer, "OK") << r.driver.transcriptText;
    EXPECT_EQ(r.Boxes("Если Вы выйдете").size(), 1u) << r.driver.transcriptText;
}

TEST_F(BackgroundRun, ClosingTheWindowDuringTheInstallationIsIgnored)
{
    WriteBillboardProduct("", "red.bmp\r\n", "green.bmp\r\n");
    SetupResult first = InstallFirst(Instructions(4, "setup.inf\r\ncore.inf\r\nclient.inf\r\n"));
    ASSERT_EQ(first.exitCode, 0) << first.driver.transcriptText;
    // With the file gone, finding it again at the end proves that the second run really copied.
    ASSERT_TRUE(DeleteFileA(Product("Core\\core.dat").c_str()));
    int posted = 0;
    SetupResult r;
    {
        // from the answer to the question (the window disabled under it, then enabled again) on
        std::atomic<bool> disabled{false};
        // Remembers that the window was once disabled, which happens while the question is up.
        // Requests start only when it is enabled again, so none falls into the time before the
        // answer.
        Closer closer([&](HWND window) {
            if (!IsWindowEnabled(window))
                disabled = true;
            return disabled && IsWindowEnabled(window);
        });
        r = RunSetup(m_dist.SetupExe(), "", kReinstallYes);
        posted = closer.Posted();
    }
    // Without a single posted request the rest of the test would pass and say nothing about
    // closing.
    EXPECT_GT(posted, 0);
    ASSERT_EQ(r.exitCode, 0) << r.driver.transcriptText << RunLog();
    EXPECT_EQ(FileOrMissing(Product("Core\\core.dat")), ProductFiles::kCoreData);
    std::string log = RunLog();
    // the window lived through the copy
    EXPECT_EQ(Count(log, "\" shown ("), 2u) << log;
    EXPECT_NE(log.find("ExitCode = 0\r\n"), std::string::npos) << log;
}

TEST_F(BackgroundRun, WithMinusWTheInstallationEndsItsRunWithoutAWindow)
{
    WriteBillboardProduct("", "red.bmp\r\n", "");
    // The switch goes to the second run only; the silent first installation is the same as in the
    // other tests.
    SetupResult r = InstallAndReinstall("-w");
    ASSERT_EQ(r.exitCode, 0) << r.driver.transcriptText << RunLog();
    EXPECT_TRUE(r.driver.transcript.windows.empty()) << r.driver.transcriptText;
    std::string log = RunLog();
    EXPECT_NE(log.find("ExitCode = 0\r\n"), std::string::npos) << log;
    // Core does have a billboard here, so the missing word means that -w drops even the list of
    // billboards from the log, not just their display.
    EXPECT_EQ(log.find("Billboard"), std::string::npos) << log;
    EXPECT_EQ(log.find("Background window"), std::string::npos) << log;
}

} // namespace
} // namespace e2e
