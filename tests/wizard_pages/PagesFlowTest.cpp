// The pages inside the real wizard frame, driven the way a user drives them: typing into the
// fields, ticking the buttons and pressing Back, Next and Finish; the record, the registry and
// the questions asked afterwards are what an administrator would check.
#include "base/Prompt.h"
#include "e2esupport/DriverRun.h"
#include "e2esupport/WindowsPath.h"
#include "engine/Installer.h"
#include "resources/resource.h"
#include "wizard/PageSets.h"
#include "wizard/WizardSheet.h"

#include "TestFiles.h"

#include <windows.h>
#include <commctrl.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// Product puts this in front of each script it writes, including the bodies passed in `scripts`,
// so a body given by a test begins directly with its first section and must not repeat the header.
const char kHeader[] = "[Version]\r\nSignature=\"$Windows NT$\"\r\n";
// Lies under HKEY_CURRENT_USER and so outlives a test. The tests that check its values delete it
// before they start and again at the end, because a name left by an earlier run would already fill
// the user-data page.
const char kUserKey[] = "Software\\Morvalen\\Setup";

// Every question of the run, answered with its default button.
class RecordingPrompt final : public Prompt {
public:
    // Registers itself for the whole process, and the destructor sets the prompt back to null.
    // Keep one alive at a time and let it outlive the wizard run: destroying a second one would
    // also unregister the first.
    RecordingPrompt() { SetRunPrompt(this); }
    ~RecordingPrompt() { SetRunPrompt(nullptr); }
    int Ask(const PromptQuestion& question) override
    {
        // The question is stored before it is answered, so a test can look at it whatever the
        // answer was. An m_nAnswer of 0 can stand for "default button" because the Windows button
        // identifiers begin at IDOK, which is 1.
        m_questions.push_back(question);
        return m_nAnswer ? m_nAnswer : DefaultAnswer(question);
    }
    // Every question is answered so from now on (0: its default button).
    void AnswerWith(int answer) { m_nAnswer = answer; }
    // The identifiers come in the order asked, so comparing the whole vector checks the number and
    // the order of the questions too. A question without a message identifier shows as 0, which is
    // what the length-limit cases of the destination test expect.
    std::vector<UINT> Ids() const
    {
        std::vector<UINT> ids;
        for (const PromptQuestion& q : m_questions)
            ids.push_back(q.nMessageId);
        return ids;
    }
    // Converted to UTF-8 because the expected texts in this source are UTF-8 literals while the
    // prompt carries ANSI. No question at all and a question with empty text both give an empty
    // string; Ids() tells them apart.
    std::string LastText() const
    {
        return m_questions.empty() ? std::string() : AnsiToUtf8(m_questions.back().strText);
    }
    // Forgets the questions but not the answer set with AnswerWith, which stays in force until it
    // is changed.
    void Clear() { m_questions.clear(); }

private:
    std::vector<PromptQuestion> m_questions;
    int m_nAnswer = 0;
};

// --- the user's hands ---
HWND g_hFrame = nullptr;
// A timer procedure has no parameter for user data, so the script and the frame it works on reach
// RunScript through these two globals. That allows one wizard run at a time.
std::function<void(HWND)> g_script;

// Reads the window's own style bit. IsWindowVisible would also demand that every parent is
// visible, and so would answer a different question for a page or a button whose frame is still
// hidden.
bool IsShown(HWND window) { return (GetWindowLongA(window, GWL_STYLE) & WS_VISIBLE) != 0; }

// Runs inside the wizard's modal loop, on the same thread, when that loop dispatches the timer
// message. The script can therefore send messages to the controls directly and read the result on
// its next line. While the frame is still hidden the function returns with the timer alive, so the
// check repeats at the next tick.
void CALLBACK RunScript(HWND, UINT, UINT_PTR timer, DWORD)
{
    HWND frame = g_hFrame;
    // The modal loop shows the frame once it is idle: the user starts on a visible wizard.
    if (frame && IsWindow(frame) && !IsShown(frame))
        return;
    // Must come before the script starts: the script pumps messages itself, and a timer still
    // running could enter this function a second time in the middle of it. The identifier is the
    // one passed in, since SetTimer with no window makes up its own.
    KillTimer(nullptr, timer);
    if (!frame)
        return;
    auto script = std::move(g_script);
    // The script may end the dialog itself by pressing Finish. A modal dialog that has been ended
    // is hidden at once but destroyed only after its loop regains control, so a frame can still be
    // a window here although it is finished; that is why both conditions are tested before it is
    // ended again.
    if (script)
        script(frame);
    // A script that failed half-way leaves the wizard open: it ends with a result no button gives.
    if (IsWindow(frame) && IsShown(frame))
        EndDialog(frame, 99);
}

// Blocks until the wizard closes, so a script may capture the locals of its test by reference. The
// result is IDC_WIZARD_FINISH after a Finish that went through and 99 when the script returned
// with the wizard still open, whether a failed ASSERT cut it short or it simply stopped there.
int RunWizardWith(Installer& installer, std::vector<std::unique_ptr<WizardPage>> pages,
                  std::function<void(HWND)> script)
{
    g_script = std::move(script);
    return RunWizard(installer, nullptr, std::move(pages), [](HWND frame) {
        // Stored even when null: RunScript then finds no frame, stops its timer and leaves the
        // script alone. A timer is started only for a real frame.
        g_hFrame = frame;
        if (frame)
            SetTimer(nullptr, 0, 10, RunScript);
    });
}

// The page now shown: the frame's visible child dialog.
HWND CurrentPage(HWND frame)
{
    // Looks at direct children only. The frame's buttons are children as well, hence the test for
    // "#32770", the window class of dialogs, and a page that exists but is hidden is skipped by
    // its style bit. With no page shown the result is null, which PageOf turns into 0.
    for (HWND child = GetWindow(frame, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        char name[32] = {};
        GetClassNameA(child, name, sizeof name);
        if (std::string(name) == "#32770" && (GetWindowLongA(child, GWL_STYLE) & WS_VISIBLE))
            return child;
    }
    return nullptr;
}

// Which page a window is, by the control only that page has.
UINT PageOf(HWND page)
{
    // The first control found decides, so each entry must name a control that no other page has. A
    // new page needs its own row here, otherwise PageOf gives 0 for it and the lists of visited
    // pages no longer match.
    const struct {
        int nControl;
        UINT nTemplate;
    } marks[] = {{IDC_WELCOME_TEXT, IDD_WELCOME},
                 {IDC_LICENSE_ACCEPT, IDD_LICENSE},
                 {IDC_USER_NAME, IDD_USER_INFO},
                 {IDC_REGISTRATION_PASSWORD, IDD_REGISTRATION},
                 {IDC_TUNING_PORT, IDD_TUNING},
                 {IDC_PROGRAMS_LIST, IDD_PROGRAMS},
                 {IDC_FINISH_SUMMARY, IDD_FINISH},
                 {IDC_DESTINATION_PATH, IDD_DESTINATION},
                 {IDC_SETUP_TYPICAL, IDD_SETUP_TYPE},
                 {IDC_COMPONENT_TREE, IDD_COMPONENTS},
                 {IDC_SHELL_LINKS_FOLDER, IDD_SHELL_LINKS},
                 {IDC_MAINTENANCE_ADD_REMOVE, IDD_MAINTENANCE}};
    for (const auto& mark : marks)
        if (page && GetDlgItem(page, mark.nControl))
            return mark.nTemplate;
    return 0;
}

// Keeps at most 8191 bytes of the window's text and returns it as UTF-8. A null window yields an
// empty string, so a missing control looks the same as an empty one.
std::string Text(HWND window)
{
    char text[8192] = {};
    GetWindowTextA(window, text, sizeof text);
    return AnsiToUtf8(text);
}
std::string ItemText(HWND page, int id) { return Text(GetDlgItem(page, id)); }
// Replaces the whole text in one message rather than key by key. A single-line edit still tells
// its parent about the change, which is how the pages come to switch Next on or off. An edit's
// length limit applies to typing and not to this message, so overlong text gets in.
void Type(HWND page, int id, const std::string& utf8)
{
    SetWindowTextA(GetDlgItem(page, id), Utf8ToAnsi(utf8).c_str());
}
// Works for controls of a page as well as for the frame's buttons. A control that does not exist
// reads as disabled, because IsWindowEnabled gives zero for a null handle.
bool Enabled(HWND frame, int id) { return IsWindowEnabled(GetDlgItem(frame, id)) != FALSE; }
bool IsFolder(const std::string& path)
{
    const DWORD attributes = GetFileAttributesA(path.c_str());
    // The comparison must come first: INVALID_FILE_ATTRIBUTES has every bit set, including the
    // directory bit, so a missing path would otherwise pass as a folder.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}
// The programs folder the system names for this process (ANSI).
std::string ProgramFilesDir()
{
    HKEY key = nullptr;
    char value[MAX_PATH] = {};
    // One byte is held back from the zeroed buffer, so the text stays terminated even if the
    // registry value was stored without its zero. When the key or the value cannot be read the
    // function returns an empty string.
    DWORD size = sizeof value - 1;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion", 0, KEY_READ, &key) ==
        ERROR_SUCCESS) {
        RegQueryValueExA(key, "ProgramFilesDir", nullptr, nullptr, reinterpret_cast<BYTE*>(value), &size);
        RegCloseKey(key);
    }
    return value;
}
// A hidden control and one that does not exist both give false, since the style of a null handle
// reads as 0.
bool Shown(HWND frame, int id) { return (GetWindowLongA(GetDlgItem(frame, id), GWL_STYLE) & WS_VISIBLE) != 0; }
// Presses a button as the mouse would: only an enabled one does anything.
void Press(HWND window, int id)
{
    // A failed ASSERT leaves only this function: the test is marked as failed, but the calling
    // script carries on with its next line.
    HWND button = GetDlgItem(window, id);
    ASSERT_NE(button, nullptr) << id;
    // Needed because disabling a window stops the user's input but not sent messages; without this
    // check the script could press a button that the user could not.
    ASSERT_TRUE(IsWindowEnabled(button)) << "button " << id << " is disabled";
    // Sent, not posted: the button's parent has dealt with the click, with any question asked and
    // any change of page, before this returns. Scripts rely on that when they call CurrentPage
    // straight after Press.
    SendMessageA(button, BM_CLICK, 0, 0);
}

// The rich edit the licence page made over its frame box.
HWND LicenseText(HWND page)
{
    // Found by window class, compared without regard to case. Null means that the page made no
    // rich edit, which the licence test expects when there is no text to show.
    for (HWND child = GetWindow(page, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        char name[32] = {};
        GetClassNameA(child, name, sizeof name);
        if (lstrcmpiA(name, "RichEdit20A") == 0)
            return child;
    }
    return nullptr;
}

// Goes on with Next to the summary, accepting and filling in what has to be, and finishes there;
// the pages met on the way.
std::vector<UINT> WalkToFinish(HWND frame)
{
    std::vector<UINT> visited;
    // The bound keeps a page that refuses Next from looping forever. Such a page is entered in the
    // list again on each turn, so the comparison with the expected pages fails and shows where the
    // walk got stuck, and the frame left open gives 99.
    for (int i = 0; i < 16; ++i) {
        HWND page = CurrentPage(frame);
        visited.push_back(PageOf(page));
        // Accepts only when that has not been done yet, so the walk can also begin on a licence
        // page that the script has already accepted, as the licence test does.
        if (PageOf(page) == IDD_LICENSE && IsDlgButtonChecked(page, IDC_LICENSE_ACCEPT) != BST_CHECKED)
            Press(page, IDC_LICENSE_ACCEPT);
        // A name offered by the page is left alone. Only an empty field is filled, because Next
        // stays disabled on this page without a name.
        if (PageOf(page) == IDD_USER_INFO && ItemText(page, IDC_USER_NAME).empty())
            Type(page, IDC_USER_NAME, "Пётр");
        // The summary is already in the list when Finish is pressed. The walk must stop here,
        // since the frame may be closing and there is no further page to look at.
        if (PageOf(page) == IDD_FINISH) {
            Press(frame, IDC_WIZARD_FINISH);
            break;
        }
        Press(frame, IDC_WIZARD_NEXT);
    }
    return visited;
}

// --- the product ---
struct Product {
    // Declared before the installer and therefore destroyed after it: the installer's log lies in
    // this folder and has to be done with before the folder's own destructor runs.
    ScratchFolder dir;
    Installer installer;
    // A constructor cannot use ASSERT, so the outcome is kept here for the test to assert. It
    // stays false when no store was asked for.
    bool bStoreBuilt = false;

    // `settings` go into [Settings], `sections` after the product's own; `store`: a key
    // distribution file with the user "Ivanov".
    // `components`: the lines of [Components]; `scripts`: more component scripts, by name and body.
    explicit Product(const std::string& settings, bool store = false, const std::string& sections = "",
                     const std::string& components = "core.inf=Core,11\r\nextra.inf=Extra,0\r\n",
                     const std::vector<std::pair<std::string, std::string>>& scripts = {})
    {
        for (const auto& script : scripts)
            dir.WriteAnsi(script.first, std::string(kHeader) + script.second);
        // `settings` is placed inside [Settings], so its lines must end with CR LF and cannot open
        // a section, while `sections` comes last and has to bring its own headers. Of the two
        // programs only runtime.exe ends in 1, the display flag: one such entry makes the programs
        // page appear, and the page then lists both.
        dir.WriteAnsi("setup.inf", std::string(kHeader) +
                                       "[Settings]\r\nProductName=\"Морвален Шлюз\"\r\n"
                                       "CompanyName=Morvalen\r\nInternalProductName=Gate\r\n"
                                       "SubDirectory=Gate\r\n" +
                                       settings + "[Components]\r\n" + components +
                                       "[Shell links]\r\nGate.Programs=\"Морвален Шлюз\",0\r\n"
                                       "[Execute]\r\nruntime.exe=\"/q\",\"Библиотеки\",1,0,,1\r\n"
                                       "hidden.exe=,\"Скрытая\",1,0,,0\r\n" +
                                       sections);
        dir.WriteAnsi("core.inf", std::string(kHeader) + "[Settings]\r\nTitle=\"Ядро\"\r\n");
        // InstallDefault=0,0,1 leaves this component out of a typical and a minimal setup and puts
        // it in a custom one. core.inf has no such line and belongs to all three, so the two
        // components show which kind of selection was made last.
        dir.WriteAnsi("extra.inf",
                      std::string(kHeader) + "[Settings]\r\nTitle=\"Дополнения\"\r\nInstallDefault=0,0,1\r\n");
        if (store) {
            dir.WriteAnsi("users.txt", "Ivanov, Secret-1, ivanov.key, " + std::string(76, 'a') + "\r\n");
            // The store is made by running a separate program with users.txt as input and base.dst
            // as output. The arguments are quoted because the paths may contain spaces.
            const e2e::ProgramRun run = e2e::RunWatched(e2e::QuoteArgument(e2e::ToWindowsPath(PAGES_MKSTORE)) + " " +
                                                        e2e::QuoteArgument(dir.File("users.txt")) + " " +
                                                        e2e::QuoteArgument(dir.File("base.dst")));
            // A clean exit code alone is not taken as proof; the file has to be there as well.
            bStoreBuilt = run.started && run.exitCode == 0 && FileExists(dir.File("base.dst"));
            // The plain list has served its purpose once the store exists. From here on only
            // base.dst can tell the registration page about Ivanov.
            DeleteFileA(dir.File("users.txt").c_str());
        }
        // The order of the rest matters: the scripts are on disk and the paths and the log are set
        // before setup.inf is opened, the components are loaded from it next, and only then is
        // there anything for SetInstalled and SelectBySetupType to act on.
        installer.m_strSearchPath = dir.Path();
        installer.m_strSourcePath = dir.Path();
        installer.m_log.Open(dir.File("setup.log").c_str(), false);
        // EXPECT, not ASSERT, because this is a constructor; if the script does not open, the test
        // goes on and fails further down as well.
        EXPECT_TRUE(installer.OpenScript(dir.File("setup.inf").c_str()));
        installer.LoadChildren(true);
        // As a new interactive installation starts.
        installer.SetInstalled(false, true);
        // A custom selection takes in both core.inf and extra.inf. Tests that go on with a typical
        // setup can then see extra.inf drop out, which would prove nothing if it had never been
        // selected.
        installer.SelectBySetupType(kSetupCustom, true);
    }
    std::string Log() const { return AnsiToUtf8(ReadFileBytes(dir.File("setup.log"))); }
};

// The two bracketed results keep "no key" and "no value" apart from a value that exists and is
// empty. The test with the hidden user-data page depends on this: it expects an empty
// organization, not a missing one.
std::string ReadUserValue(const char* name)
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kUserKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return "<no key>";
    char data[1024] = {};
    DWORD size = sizeof data - 1, type = 0;
    const LONG rc = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(data), &size);
    RegCloseKey(key);
    return rc == ERROR_SUCCESS ? AnsiToUtf8(data) : "<no value>";
}

void WriteUserValue(const char* name, const std::string& utf8)
{
    HKEY key = nullptr;
    // Opens the key or creates it if it is not there, so it works right after the key has been
    // deleted. A failure ends only this function and marks the test as failed.
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kUserKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const std::string value = Utf8ToAnsi(utf8);
    // The length counts the terminating zero, as REG_SZ data requires; size() alone leaves it out.
    RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>(value.size() + 1));
    RegCloseKey(key);
}

// A device name that opens: the port the reader test needs, made of a file of the test's own.
struct TestPort {
    std::string strName;
    explicit TestPort(const std::string& name, const std::string& file) : strName(name)
    {
        // The raw form: the name stands for the file's own object, whatever the system makes of paths.
        bDefined = DefineDosDeviceA(DDD_RAW_TARGET_PATH, name.c_str(), ("\\??\\" + file).c_str()) != FALSE;
    }
    bool Opens() const
    {
        HANDLE h = CreateFileA(("\\\\.\\" + strName).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                               0, nullptr);
        if (h == INVALID_HANDLE_VALUE)
            return false;
        // Closed straight away because the handle allows no sharing: while it was open, the tuning
        // page could not open the same port.
        CloseHandle(h);
        return true;
    }
    // A device name belongs to the system's table and not to the process, so it would remain after
    // the test program ended. It is removed only if this object defined it.
    ~TestPort()
    {
        if (bDefined)
            DefineDosDeviceA(DDD_REMOVE_DEFINITION, strName.c_str(), nullptr);
    }
    bool bDefined = false;
};

// One script walks through ten pages, then back to the first and forward again. Each block fetches
// CurrentPage anew, since Next puts another window in place of the one held before. What the
// user-data page is to offer is written to the registry first.
TEST(PagesFlowTest, AFirstInstallationGoesThroughEveryPageAndKeepsTheChoices)
{
    RegDeleteKeyA(HKEY_CURRENT_USER, kUserKey);
    WriteUserValue("RegisteredOwner", "Пётр Иванов");
    WriteUserValue("RegisteredOrganization", "Морвален");
    Product product("LicenseFile=license.rtf,1\r\nStoreHouse\r\nTuning\r\n", true);
    ASSERT_TRUE(product.bStoreBuilt);
    // The space after an RTF control word belongs to the word and is not shown, so "Лицензия \b
    // важно\b0 ." appears as "Лицензия важно.". The header declares code page 1251, and the
    // Cyrillic letters come out right only if the file's bytes are in that code page.
    product.dir.WriteAnsi("license.rtf", "{\\rtf1\\ansi\\ansicpg1251 Лицензия \\b важно\\b0 .\\par}");
    product.dir.WriteBytes("port.txt", "");
    TestPort port("COM7x", product.dir.File("port.txt"));
    ASSERT_TRUE(port.bDefined) << GetLastError();
    // The port the page is to find: a device of the test's own, a digit and letters, where the
    // system lets a process make one (64-bit Wine does not), else the prefix's own COM1.
    const bool ownPort = port.Opens();
    // The page puts COM in front of what is typed. "7x" therefore names the device COM7x, while
    // the record keeps just the number, 7; with the fallback the typed "1" means COM1 and is
    // recorded as 1.
    const std::string goodPort = ownPort ? "7x" : "1";
    const int goodNumber = ownPort ? 7 : 1;
    product.installer.m_nComPort = -1; // the page's value shows
    RecordingPrompt prompt;
    // Longer than the page stores: of these 250 letters the registry is expected to hold the first
    // 199.
    const std::string longName(250, 'N');

    const int result = RunWizardWith(product.installer, MakeFirstInstallationPages(product.installer), [&](HWND frame) {
        // Welcome: the product and the setup's version; only Next.
        HWND page = CurrentPage(frame);
        ASSERT_EQ(PageOf(page), static_cast<UINT>(IDD_WELCOME));
        EXPECT_EQ(Text(frame), "Добро пожаловать");
        EXPECT_EQ(ItemText(page, IDC_WELCOME_TEXT),
                  "Добро пожаловать в программу установки приложения Морвален Шлюз(2.9 (1.749)).");
        EXPECT_EQ(ItemText(page, IDC_WELCOME_PROMPT),
                  "Нажмите \"Далее\" для установки приложения Морвален Шлюз или \"Отмена\" для выхода");
        EXPECT_FALSE(Enabled(frame, IDC_WIZARD_BACK));
        EXPECT_TRUE(Enabled(frame, IDC_WIZARD_NEXT));
        Press(frame, IDC_WIZARD_NEXT);

        // Licence: the rich text, read-only; declined at first, so Next waits for the acceptance.
        page = CurrentPage(frame);
        ASSERT_EQ(PageOf(page), static_cast<UINT>(IDD_LICENSE));
        EXPECT_EQ(Text(frame), "Лицензионное соглашение");
        HWND text = LicenseText(page);
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(Text(text), "Лицензия важно.");
        EXPECT_NE(GetWindowLongA(text, GWL_STYLE) & ES_READONLY, 0);
        EXPECT_EQ(IsDlgButtonChecked(page, IDC_LICENSE_DECLINE), static_cast<UINT>(BST_CHECKED));
        EXPECT_FALSE(Enabled(frame, IDC_WIZARD_NEXT));
        EXPECT_TRUE(Enabled(frame, IDC_WIZARD_BACK));
        Press(page, IDC_LICENSE_ACCEPT);
        EXPECT_TRUE(Enabled(frame, IDC_WIZARD_NEXT));
        Press(page, IDC_LICENSE_DECLINE);
        EXPECT_FALSE(Enabled(frame, IDC_WIZARD_NEXT));
        // Even a Next that gets through (the Enter key) does not pass a declined licence.
        SendMessageA(frame, WM_COMMAND, MAKEWPARAM(IDC_WIZARD_NEXT, BN_CLICKED), 0);
        EXPECT_EQ(PageOf(CurrentPage(frame)), static_cast<UINT>(IDD_LICENSE));
        Press(page, IDC_LICENSE_ACCEPT);
        Press(frame, IDC_WIZARD_NEXT);

        // User data: offered from the setup's own key; Next only with a name.
        page = CurrentPage(frame);
        ASSERT_EQ(PageOf(page), static_cast<UINT>(IDD_USER_INFO));
        EXPECT_EQ(Text(frame), "Информация о пользователе");
        EXPECT_EQ(ItemText(page, IDC_USER_NAME), "Пётр Иванов");
        EXPECT_EQ(ItemText(page, IDC_USER_ORGANIZATION), "Морвален");
        EXPECT_TRUE(Enabled(frame, IDC_WIZARD_NEXT));
        Type(page, IDC_USER_NAME, "");
        EXPECT_FALSE(Enabled(frame, IDC_WIZARD_NEXT));
        Type(page, IDC_USER_NAME, longName);
        Type(page, IDC_USER_ORGANIZATION, "Шлюзы и Ко");
        EXPECT_TRUE(Enabled(frame, IDC_WIZARD_NEXT));
        Press(frame, IDC_WIZARD_NEXT);
        // Read while the wizard is still open: the page writes the key when it is left with Next,
        // not at Finish.
        EXPECT_EQ(ReadUserValue("RegisteredOwner"), longName.substr(0, 199));
        EXPECT_EQ(ReadUserValue("RegisteredOrganization"), "Шлюзы и Ко");

        // Registration: a wrong password, an unknown user, an empty password keep the page with 169.
        page = CurrentPage(frame);
        ASSERT_EQ(PageOf(page), static_cast<UINT>(IDD_REGISTRATION));
        EXPECT_EQ(Text(frame), "Информация о пользователе");
        EXPECT_FALSE(Enabled(frame, IDC_WIZARD_NEXT));
        const std::string storePath = product.dir.File("base.dst");
        // Kept so that the cases below can damage or delete the store and put it back byte for
        // byte.
        const std::string storeBytes = ReadFileBytes(storePath);
        // The first four cases have a good store and a wrong entry; the long password is the right
        // one five times over, 40 characters, so a comparison of just its beginning would accept
        // it. The last two have the right entry but a store that is damaged or, with an empty
        // `store`, deleted. All six must end with the same message.
        const struct {
            const char* id;
            const char* password;
            const char* store; // what base.dst holds meanwhile; null: as built
        } wrong[] = {{"Ivanov", "Secret-2", nullptr},   {"Petrov", "Secret-1", nullptr},
                     {"Ivanov", "", nullptr},           {"Ivanov", "Secret-1Secret-1Secret-1Secret-1Secret-1", nullptr},
                     {"Ivanov", "Secret-1", "damaged"}, {"Ivanov", "Secret-1", ""}};
        for (const auto& w : wrong) {
            SCOPED_TRACE(std::string(w.id) + " / " + w.password + (w.store ? " / store changed" : ""));
            if (w.store && *w.store)
                product.dir.WriteBytes("base.dst", w.store);
            else if (w.store)
                DeleteFileA(storePath.c_str());
            // The recorded questions add up over the run, so without this the second case would
            // see two identifiers where one is expected.
            prompt.Clear();
            Type(page, IDC_REGISTRATION_IDENTIFIER, w.id);
            Type(page, IDC_REGISTRATION_PASSWORD, w.password);
            Press(frame, IDC_WIZARD_NEXT);
            EXPECT_EQ(prompt.Ids(), std::vector<UINT>{IDS_CHECK_ENTERED_DATA});
            EXPECT_EQ(prompt.LastText(), "Проверьте правильно ли вы указали необходимые данные.");
            EXPECT_EQ(PageOf(CurrentPage(frame)), static_cast<UINT>(IDD_REGISTRATION));
            EXPECT_EQ(product.installer.m_strUserId, "");
            // Also recreates the file after the case that deleted it. The correct entry after the
            // loop needs the good store again.
            if (w.store)
                product.dir.WriteBytes("base.dst", storeBytes);
        }
        prompt.Clear();
        // Latin letters of the identifier in any case; the typed form is kept.
        Type(page, IDC_REGISTRATION_IDENTIFIER, "IVANOV");
        Type(page, IDC_REGISTRATION_PASSWORD, "Secret-1");
        Press(frame, IDC_WIZARD_NEXT);
        EXPECT_TRUE(prompt.Ids().empty());
        EXPECT_EQ(product.installer.m_strUserId, "IVANOV");
        // Taken from the store's record for Ivanov, whereas the identifier above is kept as typed;
        // the two need not agree in case.
        EXPECT_EQ(product.installer.m_strKeyFile, "ivanov.key");

        // Reader port: a device that is not there, and texts that would make a path, keep the page.
        page = CurrentPage(frame);
        ASSERT_EQ(PageOf(page), static_cast<UINT>(IDD_TUNING));
        EXPECT_EQ(Text(frame), "Информация о настройках");
        EXPECT_EQ(ItemText(page, IDC_TUNING_PORT), "1");
        // "7x\.." begins with the name that does open when the test has its own port, so a good
        // beginning must not be enough. The device name in the message shows the text exactly as
        // typed.
        for (const char* bad : {"abc", "..\\port", "7x\\..", "C:"}) {
            SCOPED_TRACE(bad);
            prompt.Clear();
            Type(page, IDC_TUNING_PORT, bad);
            Press(frame, IDC_WIZARD_NEXT);
            EXPECT_EQ(prompt.Ids(), std::vector<UINT>{IDS_DEVICE_NOT_FOUND});
            // The system's message formatting ends the line with CR LF.
            EXPECT_EQ(prompt.LastText(), std::string("Устройство \"COM") + bad + "\" не обнаружено.\r\n");
            EXPECT_EQ(PageOf(CurrentPage(frame)), static_cast<UINT>(IDD_TUNING));
        }
        // Still the value set before the wizard started, so none of the four refused texts left
        // anything in the record.
        EXPECT_EQ(product.installer.m_nComPort, -1);
        prompt.Clear();
        Type(page, IDC_TUNING_PORT, goodPort);
        Press(frame, IDC_WIZARD_NEXT);
        EXPECT_TRUE(prompt.Ids().empty()) << product.Log();
        EXPECT_EQ(product.installer.m_nComPort, goodNumber);

        // Destination: the programs folder and the product's folder; a missing folder is made at
        // Next, typed with "/" and kept with "\\".
        page = CurrentPage(frame);
        ASSERT_EQ(PageOf(page), static_cast<UINT>(IDD_DESTINATION));
        EXPECT_EQ(Text(frame), "Папка установки");
        // The last part comes from SubDirectory=Gate in setup.inf.
        EXPECT_EQ(ItemText(page, IDC_DESTINATION_PATH), AnsiToUtf8(ProgramFilesDir()) + "\\Gate");
        EXPECT_TRUE(Enabled(frame, IDC_WIZARD_NEXT));
        prompt.Clear();
        // Neither Target nor Gate exists yet, so two levels have to be made in one step. Both lie
        // inside the scratch folder.
        Type(page, IDC_DESTINATION_PATH, product.dir.Path() + "/Target/Gate");
        Press(frame, IDC_WIZARD_NEXT);
        // The recorder gives the default answer, and the folder found below shows that this
        // default is to create it.
        EXPECT_EQ(prompt.Ids(), std::vector<UINT>{IDS_CREATE_MISSING_FOLDER});
        EXPECT_EQ(prompt.LastText(),
                  "Папка \"" + product.dir.Path() + "\\Target\\Gate\" не существует.\n\nВы хотите ее создать?");
        EXPECT_EQ(product.installer.m_strDestinationPath, product.dir.File("Target\\Gate"));
        EXPECT_TRUE(IsFolder(product.dir.File("Target\\Gate")));
        EXPECT_TRUE(product.installer.m_bDestinationCreated);

        // Setup type: typical preselected, custom offered, minimal hidden in the template.
        page = CurrentPage(frame);
        ASSERT_EQ(PageOf(page), static_cast<UINT>(IDD_SETUP_TYPE));
        EXPECT_EQ(Text(frame), "Тип установки");
        EXPECT_EQ(IsDlgButtonChecked(page, IDC_SETUP_TYPICAL), static_cast<UINT>(BST_CHECKED));
        EXPECT_FALSE(Shown(page, IDC_SETUP_MINIMAL));
        EXPECT_TRUE(Shown(page, IDC_SETUP_CUSTOM));
        // Set by showing the page, before any click. Product had selected the components as for a
        // custom setup, so from here on the record has really changed.
        EXPECT_EQ(product.installer.m_nSetupType, kSetupTypical);
        Press(frame, IDC_WIZARD_NEXT);

        // Shortcuts: typical passes over the components; the group's own folder, no desktop.
        page = CurrentPage(frame);
        ASSERT_EQ(PageOf(page), static_cast<UINT>(IDD_SHELL_LINKS));
        EXPECT_EQ(Text(frame), "Меню и Ярлыки");
        EXPECT_EQ(ItemText(page, IDC_SHELL_LINKS_FOLDER), "Морвален Шлюз");
        EXPECT_TRUE(Shown(page, IDC_DESKTOP_SHORTCUTS));
        EXPECT_EQ(IsDlgButtonChecked(page, IDC_DESKTOP_SHORTCUTS), static_cast<UINT>(BST_UNCHECKED));
        Press(frame, IDC_WIZARD_NEXT);

        // Programs: every entry of [Execute], in order.
        page = CurrentPage(frame);
        ASSERT_EQ(PageOf(page), static_cast<UINT>(IDD_PROGRAMS));
        EXPECT_EQ(Text(frame), "Дополнительные программы");
        HWND list = GetDlgItem(page, IDC_PROGRAMS_LIST);
        // Two rows although hidden.exe has no display flag: the flag decides whether the page is
        // shown at all, not which rows it has.
        ASSERT_EQ(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0), 2);
        const char* rows[][2] = {{"Библиотеки", "runtime.exe"}, {"Скрытая", "hidden.exe"}};
        for (int row = 0; row < 2; ++row) {
            for (int column = 0; column < 2; ++column) {
                char cell[260] = {};
                // For this message the control needs only the column, the buffer and its size; the
                // row goes in wParam. The structure starts from zero on each turn, so nothing is
                // carried over from the cell before.
                LVITEMA item = {};
                item.iSubItem = column;
                item.pszText = cell;
                item.cchTextMax = sizeof cell;
                SendMessageA(list, LVM_GETITEMTEXTA, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
                EXPECT_EQ(AnsiToUtf8(cell), rows[row][column]) << row << "," << column;
            }
        }
        char header[64] = {};
        LVCOLUMNA column = {};
        // The mask chooses what is filled in, here the title and the width. The structure is used
        // again for the second column, which overwrites the text in `header`, so each title is
        // checked before the next one is fetched.
        column.mask = LVCF_TEXT | LVCF_WIDTH;
        column.pszText = header;
        column.cchTextMax = sizeof header;
        SendMessageA(list, LVM_GETCOLUMNA, 0, reinterpret_cast<LPARAM>(&column));
        EXPECT_EQ(AnsiToUtf8(header), "Описание");
        EXPECT_EQ(column.cx, 200);
        SendMessageA(list, LVM_GETCOLUMNA, 1, reinterpret_cast<LPARAM>(&column));
        EXPECT_EQ(AnsiToUtf8(header), "Программа");
        EXPECT_EQ(column.cx, 100);
        Press(frame, IDC_WIZARD_NEXT);

        // Summary: the typical setup of the record, the folder, the components a typical setup
        // installs (the custom-only one chosen at the start is not among them), the shortcuts.
        page = CurrentPage(frame);
        ASSERT_EQ(PageOf(page), static_cast<UINT>(IDD_FINISH));
        EXPECT_EQ(Text(frame), "Финиш");
        EXPECT_EQ(ItemText(page, IDC_FINISH_PROMPT),
                  "Если Вы уверены  в выбранных Вами настройках, нажмите кнопку \"&Готово\".");
        const std::string destination = AnsiToUtf8(product.installer.m_strDestinationPath);
        EXPECT_EQ(ItemText(page, IDC_FINISH_SUMMARY),
                  "Выбран тип установки: \r\n\tТипичная\r\nПапка для установки: \r\n\t" + destination +
                      "\r\nУстанавливаемые компоненты: \r\n\tЯдро\r\n"
                      "Папка в \"Старт меню\": \r\n\tМорвален Шлюз\r\nЯрлыки на Рабочем столе: \r\n\tнет");
        EXPECT_TRUE(Shown(frame, IDC_WIZARD_FINISH));
        EXPECT_TRUE(Enabled(frame, IDC_WIZARD_FINISH));
        EXPECT_TRUE(Enabled(frame, IDC_WIZARD_BACK));
        // GetFocus knows only the windows of the calling thread. It works here because the script
        // runs on the wizard's own thread.
        EXPECT_EQ(GetFocus(), GetDlgItem(frame, IDC_WIZARD_FINISH));

        // Back to the first page and forward again: every page keeps what was entered.
        for (UINT expected : {IDD_PROGRAMS, IDD_SHELL_LINKS, IDD_SETUP_TYPE, IDD_DESTINATION, IDD_TUNING,
                              IDD_REGISTRATION, IDD_USER_INFO, IDD_LICENSE, IDD_WELCOME}) {
            // Nine steps back from the tenth page. The components page is not in the list because
            // the typical setup passes over it in this direction as well.
            Press(frame, IDC_WIZARD_BACK);
            EXPECT_EQ(PageOf(CurrentPage(frame)), expected);
        }
        EXPECT_FALSE(Enabled(frame, IDC_WIZARD_BACK));
        prompt.Clear();
        // Nothing is typed or ticked on the way. Press asserts that Next is enabled each time, so
        // this also shows that the acceptance, the name, the password and the port have all
        // survived going back.
        for (int i = 0; i < 9; ++i)
            Press(frame, IDC_WIZARD_NEXT);
        // The folder made before is there now: nothing is asked again.
        EXPECT_TRUE(prompt.Ids().empty());
        page = CurrentPage(frame);
        ASSERT_EQ(PageOf(page), static_cast<UINT>(IDD_FINISH));
        Press(frame, IDC_WIZARD_FINISH);
    });
    EXPECT_EQ(result, IDC_WIZARD_FINISH);
    // Typical chosen on the setup-type page and again by Finish: the custom-only component is left out.
    for (Component* c : product.installer.Components()) {
        if (c->FileName() == "extra.inf") {
            EXPECT_FALSE(c->IsSelected());
        }
    }
    EXPECT_EQ(product.installer.m_strUserId, "IVANOV");
    EXPECT_EQ(product.installer.m_nComPort, goodNumber);
    // The log holds nothing of the password.
    const std::string log = product.Log();
    // Searching for the common beginning covers both the right password, Secret-1, and the wrong
    // one, Secret-2.
    EXPECT_EQ(log.find("Secret"), std::string::npos) << log;
    RegDeleteKeyA(HKEY_CURRENT_USER, kUserKey);
}

TEST(PagesFlowTest, WithoutStoreTuningOrShownProgramsThoseStepsAreLeftOut)
{
    RegDeleteKeyA(HKEY_CURRENT_USER, kUserKey);
    // Chooses how the list of programs is changed after the script has been read: both left in,
    // the shown one taken out, or the list emptied.
    enum class Programs { kAsWritten, kNoneShown, kNone };
    // Each case compares the complete list of pages, so a page too many fails just as one too few
    // does. The licence page is in all three lists although none of them has a LicenseFile line;
    // registration stays out of the first because StoreHouse alone, without base.dst, does not
    // bring it in.
    struct {
        const char* name;
        const char* settings;
        Programs programs;
        std::vector<UINT> pages;
    } const cases[] = {
        {"StoreHouse without base.dst",
         "StoreHouse\r\n",
         Programs::kNone,
         {IDD_WELCOME, IDD_LICENSE, IDD_USER_INFO, IDD_DESTINATION, IDD_SETUP_TYPE, IDD_SHELL_LINKS, IDD_FINISH}},
        {"no program asks to be shown",
         "",
         Programs::kNoneShown,
         {IDD_WELCOME, IDD_LICENSE, IDD_USER_INFO, IDD_DESTINATION, IDD_SETUP_TYPE, IDD_SHELL_LINKS, IDD_FINISH}},
        {"a program shown",
         "",
         Programs::kAsWritten,
         {IDD_WELCOME, IDD_LICENSE, IDD_USER_INFO, IDD_DESTINATION, IDD_SETUP_TYPE, IDD_SHELL_LINKS, IDD_PROGRAMS,
          IDD_FINISH}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Product product(c.settings);
        // A reference into the installer's record, so the changes below act on what the pages will
        // see. They are made before the pages are created.
        std::vector<ExternalProgram>& programs = product.installer.m_programs;
        // Fatal on purpose: erasing the first entry below is valid only if there is one, and it
        // has to be runtime.exe with hidden.exe left behind it.
        ASSERT_EQ(programs.size(), 2u);
        if (c.programs == Programs::kNone)
            programs.clear();
        else if (c.programs == Programs::kNoneShown)
            programs.erase(programs.begin()); // the one with its display flag
        std::vector<UINT> visited;
        const int result = RunWizardWith(product.installer, MakeFirstInstallationPages(product.installer),
                                         [&](HWND frame) { visited = WalkToFinish(frame); });
        EXPECT_EQ(result, IDC_WIZARD_FINISH);
        EXPECT_EQ(visited, c.pages);
    }
    RegDeleteKeyA(HKEY_CURRENT_USER, kUserKey);
}

TEST(PagesFlowTest, ALicenceMissingOrNotRichTextLeavesAWorkingPage)
{
    // Text shown as plain appears as it stands, RTF codes included, when the line has no rich-text
    // flag. A file declared as rich text without being so falls back to plain text. When the line
    // names a cabinet that is missing, license.txt does lie in the folder with "not this one" in
    // it, and the page must not use it instead.
    struct {
        const char* name;
        const char* line;
        const char* file; // the licence file's text; null: none
        bool textShown;
        const char* text;
        bool cabinet; // the distribution has docs.cab holding license.rtf
    } const cases[] = {
        {"missing file", "LicenseFile=license.rtf,1\r\n", nullptr, false, "", false},
        {"rich text declared, plain text given", "LicenseFile=license.txt,1\r\n", "Просто текст", true, "Просто текст",
         false},
        {"plain text", "LicenseFile=license.txt\r\n", "{\\rtf1 as it is}", true, "{\\rtf1 as it is}", false},
        {"from a cabinet that is not there", "LicenseFile=license.txt,0,docs.cab\r\n", "not this one", false, "",
         false},
        {"from a cabinet", "LicenseFile=license.rtf,1,docs.cab\r\n", nullptr, true, "Licence from the cabinet", true},
        {"a member the cabinet does not hold", "LicenseFile=other.rtf,1,docs.cab\r\n", nullptr, false, "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Product product(c.line);
        // Written as license.txt in each case that has a text. The first case names license.rtf
        // and gets no file at all.
        if (c.file)
            product.dir.WriteAnsi("license.txt", c.file);
        if (c.cabinet) {
            ASSERT_TRUE(
                CopyFileA(e2e::ToWindowsPath(PAGES_LICENSE_CAB).c_str(), product.dir.File("docs.cab").c_str(), FALSE));
        }
        const int result = RunWizardWith(product.installer, MakeFirstInstallationPages(product.installer),
                                         [&](HWND frame) {
                                             Press(frame, IDC_WIZARD_NEXT);
                                             HWND page = CurrentPage(frame);
                                             ASSERT_EQ(PageOf(page), static_cast<UINT>(IDD_LICENSE));
                                             HWND text = LicenseText(page);
                                             // A page with no text has no rich edit either; it
                                             // does not show an empty one.
                                             EXPECT_EQ(text != nullptr, c.textShown);
                                             if (text) {
                                                 EXPECT_EQ(Text(text), c.text);
                                             }
                                             // Acceptance still gates Next.
                                             EXPECT_FALSE(Enabled(frame, IDC_WIZARD_NEXT));
                                             Press(page, IDC_LICENSE_ACCEPT);
                                             EXPECT_TRUE(Enabled(frame, IDC_WIZARD_NEXT));
                                             // Begins on this same page, which is already
                                             // accepted, and goes on from there. The result below
                                             // then shows that a licence that could not be read
                                             // does not stop the installation.
                                             WalkToFinish(frame);
                                         });
        EXPECT_EQ(result, IDC_WIZARD_FINISH);
        // Taken out into the run's own folder, never beside the distribution.
        EXPECT_EQ(FileExists(product.installer.m_workFolder.Path() + "\\license.rtf"), c.cabinet && c.textShown);
        // No case writes license.rtf here itself, so finding it could only mean that it had been
        // unpacked into the distribution.
        EXPECT_FALSE(FileExists(product.dir.File("license.rtf")));
    }
}

// A hidden user-data page passed over by Next copies the system's record of the owner into the
// setup's own key.
TEST(PagesFlowTest, AHiddenUserDataPageCopiesTheSystemsOwner)
{
    RegDeleteKeyA(HKEY_CURRENT_USER, kUserKey);
    const char kSystemKey[] = "Software\\Microsoft\\Windows NT\\CurrentVersion";
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, kSystemKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const std::string owner = Utf8ToAnsi("Системный Владелец");
    RegSetValueExA(key, "RegisteredOwner", 0, REG_SZ, reinterpret_cast<const BYTE*>(owner.c_str()),
                   static_cast<DWORD>(owner.size() + 1));
    // With no organization in the system's record the page must still write its own value, an
    // empty one. The check below would get "<no value>" if it wrote nothing.
    RegDeleteValueA(key, "RegisteredOrganization");
    RegCloseKey(key);
    // The 0 in the third field hides the user-data page. The walk types a name only where that
    // page is shown, so the owner found afterwards cannot come from the test's own typing.
    Product product("", false, "[Wizard Pages]\r\nUserInfo=,,0\r\n");
    // The owner was written under the Windows NT key, so the case makes sense only for an
    // installer that takes the system for NT.
    ASSERT_TRUE(product.installer.m_bNT);
    std::vector<UINT> visited;
    const int result = RunWizardWith(product.installer, MakeFirstInstallationPages(product.installer),
                                     [&](HWND frame) { visited = WalkToFinish(frame); });
    EXPECT_EQ(result, IDC_WIZARD_FINISH);
    EXPECT_EQ(visited, (std::vector<UINT>{IDD_WELCOME, IDD_LICENSE, IDD_DESTINATION, IDD_SETUP_TYPE, IDD_SHELL_LINKS,
                                          IDD_PROGRAMS, IDD_FINISH}));
    EXPECT_EQ(ReadUserValue("RegisteredOwner"), "Системный Владелец");
    EXPECT_EQ(ReadUserValue("RegisteredOrganization"), "");
    RegDeleteKeyA(HKEY_CURRENT_USER, kUserKey);
}

// --- the pages that shape the installation ---

// Lets the posted messages of the pages and controls (the tree's change notice) arrive.
void Pump()
{
    // Empties the thread's queue and returns as soon as nothing is left; it does not wait for
    // messages still to come. It is called from inside the wizard's modal loop, which is safe from
    // re-entry because RunScript has already stopped its timer.
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

// Every item of a tree view, depth first, with one ">" per level in front of its text.
void CollectItems(HWND tree, HTREEITEM item, const std::string& prefix, std::vector<std::string>& out,
                  std::vector<HTREEITEM>* handles)
{
    // The loop follows the siblings and the recursion goes one level down, so a parent comes
    // directly before its children: "Считыватели", ">COM", ">USB". A null item ends the loop,
    // which also covers an empty tree and a branch without children.
    for (; item; item = reinterpret_cast<HTREEITEM>(
                     SendMessageA(tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(item)))) {
        char text[260] = {};
        TVITEMA data = {};
        data.mask = TVIF_TEXT;
        data.hItem = item;
        data.pszText = text;
        data.cchTextMax = sizeof text;
        SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&data));
        out.push_back(prefix + AnsiToUtf8(text));
        // Filled in step with `out`, so the same index gives the text and the handle of one item.
        // Callers that need only the texts pass null.
        if (handles)
            handles->push_back(item);
        HTREEITEM child = reinterpret_cast<HTREEITEM>(
            SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(item)));
        CollectItems(tree, child, prefix + ">", out, handles);
    }
}
std::vector<std::string> TreeItems(HWND tree)
{
    std::vector<std::string> items;
    CollectItems(tree, reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0)), "", items,
                 nullptr);
    return items;
}
// The item whose text (without the level marks) is `utf8`.
HTREEITEM FindItem(HWND tree, const std::string& utf8)
{
    std::vector<std::string> texts;
    std::vector<HTREEITEM> items;
    CollectItems(tree, reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0)), "", texts,
                 &items);
    // The level marks are cut off before comparing, so ">COM" is found as "COM" at whatever depth
    // it stands. If two items have the same text, the first in depth-first order is returned.
    for (size_t i = 0; i < texts.size(); ++i)
        if (texts[i].substr(texts[i].find_first_not_of('>')) == utf8)
            return items[i];
    return nullptr;
}
// A key pressed on the focused control, as the keyboard brings it.
void PressKey(HWND control, UINT key, bool character)
{
    // Messages sent directly do not pass through TranslateMessage, so no WM_CHAR follows by itself
    // and it has to be sent for a key that makes a character. Space needs it; the arrow keys do
    // not.
    SetFocus(control);
    SendMessageA(control, WM_KEYDOWN, key, 1);
    if (character)
        SendMessageA(control, WM_CHAR, key, 1);
    // The two top bits mark the key as having been down and as now released, and the final 1 is
    // the repeat count, as in a real key-up message.
    SendMessageA(control, WM_KEYUP, key, 0xC0000001);
    Pump();
}
// Selects a tree item as a click on its label does.
void SelectItem(HWND tree, HTREEITEM item)
{
    // Choosing the caret item makes the tree notify its parent of the change of selection, as a
    // click does. The pump then delivers whatever was posted in response.
    SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
    Pump();
}
// The user toggles a component: selects its item and presses Space.
void ToggleComponent(HWND page, const std::string& utf8)
{
    HWND tree = GetDlgItem(page, IDC_COMPONENT_TREE);
    // The tree's own first selection, posted when it was made, comes before the user's.
    Pump();
    HTREEITEM item = FindItem(tree, utf8);
    ASSERT_NE(item, nullptr) << utf8;
    SelectItem(tree, item);
    // Space acts on the selected item, so the selection has to be made first. The result is a
    // toggle: callers must know the state before the call.
    PressKey(tree, VK_SPACE, true);
}
Component* ComponentNamed(Installer& installer, const char* fileName)
{
    for (Component* c : installer.Components())
        if (c->FileName() == fileName)
            return c;
    return nullptr;
}

TEST(ShapingPagesTest, MaintenanceAddsAndRemovesComponentsOrRemovesAll)
{
    for (const bool removeAll : {false, true}) {
        SCOPED_TRACE(removeAll ? "remove all" : "add/remove");
        Product product("");
        product.installer.m_bMaintenance = true;
        product.installer.m_bProductFound = true;
        // The core is installed and selected, the extra component neither. Selection and
        // installation agree, so at first there is nothing to do, and the components page must
        // keep Next disabled until one of them is toggled.
        for (Component* c : product.installer.Components()) {
            c->SetInstalled(c->FileName() != "extra.inf", false);
            c->SetSelected(c->IsInstalled(), false);
        }
        RecordingPrompt prompt;
        std::vector<UINT> visited;
        const int result = RunWizardWith(product.installer, MakeMaintenancePages(product.installer), [&](HWND frame) {
            HWND page = CurrentPage(frame);
            visited.push_back(PageOf(page));
            ASSERT_EQ(PageOf(page), static_cast<UINT>(IDD_MAINTENANCE));
            EXPECT_EQ(Text(frame), "Добавить/Удалить");
            EXPECT_EQ(IsDlgButtonChecked(page, IDC_MAINTENANCE_ADD_REMOVE), static_cast<UINT>(BST_CHECKED));
            EXPECT_TRUE(Enabled(page, IDC_MAINTENANCE_ADD_REMOVE));
            EXPECT_FALSE(Shown(page, IDC_MAINTENANCE_REINSTALL));
            EXPECT_EQ(product.installer.m_nSetupType, kSetupAddRemove);
            EXPECT_FALSE(Enabled(frame, IDC_WIZARD_BACK));
            EXPECT_TRUE(Enabled(frame, IDC_WIZARD_NEXT));
            if (removeAll) {
                Press(page, IDC_MAINTENANCE_REMOVE_ALL);
                // The click itself changes the mode; the page does not wait for Next. The
                // components page is passed over in this mode, so the next page is the summary.
                EXPECT_EQ(product.installer.m_nSetupType, kSetupRemoveAll);
            }
            Press(frame, IDC_WIZARD_NEXT);
            page = CurrentPage(frame);
            visited.push_back(PageOf(page));
            if (!removeAll) {
                ASSERT_EQ(PageOf(page), static_cast<UINT>(IDD_COMPONENTS));
                EXPECT_EQ(Text(frame), "Добавить/Удалить компоненты");
                // Nothing changes yet: only Back.
                EXPECT_FALSE(Enabled(frame, IDC_WIZARD_NEXT));
                EXPECT_EQ(TreeItems(GetDlgItem(page, IDC_COMPONENT_TREE)),
                          (std::vector<std::string>{"Ядро", "Дополнения"}));
                ToggleComponent(page, "Дополнения");
                EXPECT_TRUE(ComponentNamed(product.installer, "extra.inf")->IsSelected());
                EXPECT_TRUE(Enabled(frame, IDC_WIZARD_NEXT));
                // Back and forth: the tree keeps the state.
                Press(frame, IDC_WIZARD_BACK);
                Press(frame, IDC_WIZARD_NEXT);
                EXPECT_TRUE(Enabled(frame, IDC_WIZARD_NEXT));
                Press(frame, IDC_WIZARD_NEXT);
                page = CurrentPage(frame);
                visited.push_back(PageOf(page));
            }
            ASSERT_EQ(PageOf(page), static_cast<UINT>(IDD_FINISH));
            const std::string destination = AnsiToUtf8(product.installer.m_strDestinationPath);
            // The summary names the difference, not the selection: when adding, only the extra
            // component, although the core is selected too; when removing, only the core, since
            // the extra one was never installed. Removal also has no destination folder to show.
            EXPECT_EQ(ItemText(page, IDC_FINISH_SUMMARY),
                      removeAll ? std::string("Выбран тип установки: \r\n\tУдалить всё\r\n"
                                              "Удаляемые компоненты: \r\n\tЯдро\r\n")
                                : "Выбран тип установки: \r\n\tДобавить/Удалить\r\nПапка для установки: \r\n\t" +
                                      destination + "\r\nУстанавливаемые компоненты: \r\n\tДополнения\r\n");
            Press(frame, IDC_WIZARD_FINISH);
        });
        EXPECT_EQ(result, IDC_WIZARD_FINISH);
        const std::vector<UINT> pages = removeAll ? std::vector<UINT>{IDD_MAINTENANCE, IDD_FINISH}
                                                  : std::vector<UINT>{IDD_MAINTENANCE, IDD_COMPONENTS, IDD_FINISH};
        EXPECT_EQ(visited, pages);
        EXPECT_EQ(product.installer.m_nSetupType, removeAll ? kSetupRemoveAll : kSetupAddRemove);
        // Adding leaves both components selected, the new one next to the old. Removing everything
        // clears both, even the core, which was selected at the start.
        EXPECT_EQ(ComponentNamed(product.installer, "extra.inf")->IsSelected(), !removeAll);
        EXPECT_EQ(ComponentNamed(product.installer, "core.inf")->IsSelected(), !removeAll);
        EXPECT_TRUE(prompt.Ids().empty());
    }
}

TEST(ShapingPagesTest, AProductOfOneComponentCanOnlyBeRemoved)
{
    // Either way there is nothing to choose from: in the first product because it has a single
    // component, in the second because both of its components are hidden, as the leading 1 of 111
    // and 100 says.
    for (const char* components : {"core.inf=Core,11\r\n", "core.inf=Core,111\r\nextra.inf=Extra,100\r\n"}) {
        SCOPED_TRACE(components);
        Product product("", false, "", components);
        product.installer.m_bMaintenance = true;
        product.installer.m_bProductFound = true;
        product.installer.SetInstalled(true, true);
        product.installer.SetSelected(true, true);
        const int result = RunWizardWith(product.installer, MakeMaintenancePages(product.installer), [&](HWND frame) {
            HWND page = CurrentPage(frame);
            ASSERT_EQ(PageOf(page), static_cast<UINT>(IDD_MAINTENANCE));
            EXPECT_FALSE(Enabled(page, IDC_MAINTENANCE_ADD_REMOVE));
            EXPECT_FALSE(Enabled(page, IDC_MAINTENANCE_ADD_REMOVE_TEXT));
            EXPECT_EQ(IsDlgButtonChecked(page, IDC_MAINTENANCE_ADD_REMOVE), static_cast<UINT>(BST_UNCHECKED));
            EXPECT_EQ(IsDlgButtonChecked(page, IDC_MAINTENANCE_REMOVE_ALL), static_cast<UINT>(BST_CHECKED));
            // Already the mode before any click: with the other choice disabled, the page selects
            // removal itself.
            EXPECT_EQ(product.installer.m_nSetupType, kSetupRemoveAll);
            Press(frame, IDC_WIZARD_NEXT);
            EXPECT_EQ(PageOf(CurrentPage(frame)), static_cast<UINT>(IDD_FINISH));
            Press(frame, IDC_WIZARD_FINISH);
        });
        EXPECT_EQ(result, IDC_WIZARD_FINISH);
    }
}

// Goes from the welcome page to the destination page, filling in what has to be.
HWND WalkToDestination(HWND frame)
{
    // Three pages come before the destination in these tests, so five turns are enough; the bound
    // stops the walk if a page refuses to be left. The page reached is returned whatever it is, so
    // callers check it with PageOf.
    for (int i = 0; i < 5 && PageOf(CurrentPage(frame)) != IDD_DESTINATION; ++i) {
        HWND page = CurrentPage(frame);
        if (PageOf(page) == IDD_LICENSE)
            Press(page, IDC_LICENSE_ACCEPT);
        if (PageOf(page) == IDD_USER_INFO && ItemText(page, IDC_USER_NAME).empty())
            Type(page, IDC_USER_NAME, "Пётр");
        Press(frame, IDC_WIZARD_NEXT);
    }
    return CurrentPage(frame);
}

TEST(ShapingPagesTest, TheDestinationPageKeepsWhatItCannotTake)
{
    // Shared by all cases and separate from each product's folder. file.txt is an ordinary file
    // used as if it were a folder, which makes creating anything under it fail.
    ScratchFolder place;
    place.WriteBytes("file.txt", "a file");
    // The backslash and the 30 letters alone make 31 characters, so the path exceeds the limit of
    // 20 wherever the scratch folder lies.
    const std::string longer = place.Path() + "\\" + std::string(30, 'L');
    // An identifier of 0 is a question whose text does not come from a numbered message. In the
    // limit's own text the script holds a backslash and an "n", which must reach the user as a
    // line break. The last case gets two questions: the default answer agrees to create the
    // folder, and the failure is then reported.
    struct {
        const char* name;
        std::string settings;
        std::string typed;
        int answer; // to every question; 0: the default button
        std::vector<UINT> questions;
        std::string text; // of the last question, UTF-8; empty: not looked at
        bool created;
    } const cases[] = {
        {"longer than the limit", "LimitDestPath=20\r\n", longer, 0, {0}, "Can't be more than 20 symbols", false},
        {"the limit's own text",
         "LimitDestPath=20,0,\"Путь длинный.\\nВыберите другой\"\r\n",
         longer,
         0,
         {0},
         "Путь длинный.\nВыберите другой",
         false},
        {"a drive root", "", "C:\\", 0, {IDS_UNSAFE_DESTINATION}, "", false},
        {"the Windows folder", "", "C:/windows", 0, {IDS_UNSAFE_DESTINATION}, "", false},
        {"a missing folder not to be made", "", place.Path() + "\\New", IDNO, {IDS_CREATE_MISSING_FOLDER}, "", false},
        {"a folder that cannot be made",
         "",
         place.Path() + "\\file.txt\\Sub",
         0,
         {IDS_CREATE_MISSING_FOLDER, 0},
         "",
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Product product(c.settings);
        RecordingPrompt prompt;
        const int result = RunWizardWith(product.installer, MakeFirstInstallationPages(product.installer),
                                         [&](HWND frame) {
                                             HWND page = WalkToDestination(frame);
                                             ASSERT_EQ(PageOf(page), static_cast<UINT>(IDD_DESTINATION));
                                             // Set only after the walk, so the pages before this
                                             // one are not affected by it. Nothing is cleared
                                             // here, so the comparison below also shows that those
                                             // pages asked nothing.
                                             prompt.AnswerWith(c.answer);
                                             Type(page, IDC_DESTINATION_PATH, c.typed);
                                             Press(frame, IDC_WIZARD_NEXT);
                                             EXPECT_EQ(prompt.Ids(), c.questions);
                                             if (!c.text.empty()) {
                                                 EXPECT_EQ(prompt.LastText(), c.text);
                                             }
                                             EXPECT_EQ(PageOf(CurrentPage(frame)), static_cast<UINT>(IDD_DESTINATION));
                                             // The refused path stays exactly as typed:
                                             // "C:/windows" keeps its forward slash even though
                                             // the page recognised the folder.
                                             EXPECT_EQ(ItemText(page, IDC_DESTINATION_PATH), c.typed);
                                         });
        EXPECT_EQ(result, 99); // left open by the script
        EXPECT_FALSE(IsFolder(place.Path() + "\\New"));
        EXPECT_FALSE(product.installer.m_bDestinationCreated);
    }
}

TEST(ShapingPagesTest, PagesWithNothingToOfferArePassedOver)
{
    // A choice that is not there is settled without the user. With no visible component, or with
    // the setup-type page hidden, the mode becomes typical and the components page is left out.
    // Where setup.inf itself allows only custom, the mode is custom, and the components page then
    // does appear even though the setup-type page is hidden.
    struct {
        const char* name;
        const char* settings;
        const char* sections;
        const char* components;
        std::vector<UINT> pages;
        int mode;
    } const cases[] = {
        {"only the setup script",
         "",
         "",
         "",
         {IDD_WELCOME, IDD_LICENSE, IDD_USER_INFO, IDD_DESTINATION, IDD_SHELL_LINKS, IDD_PROGRAMS, IDD_FINISH},
         kSetupTypical},
        {"only hidden components",
         "",
         "",
         "core.inf=Core,111\r\n",
         {IDD_WELCOME, IDD_LICENSE, IDD_USER_INFO, IDD_DESTINATION, IDD_SHELL_LINKS, IDD_PROGRAMS, IDD_FINISH},
         kSetupTypical},
        {"only custom offered, the setup type hidden",
         "InstallDefault=0,0,1\r\n",
         "[Wizard Pages]\r\nSetupType=,,0\r\n",
         "core.inf=Core,11\r\nextra.inf=Extra,0\r\n",
         {IDD_WELCOME, IDD_LICENSE, IDD_USER_INFO, IDD_DESTINATION, IDD_COMPONENTS, IDD_SHELL_LINKS, IDD_PROGRAMS,
          IDD_FINISH},
         kSetupCustom},
        {"the setup type hidden",
         "",
         "[Wizard Pages]\r\nSetupType=,,0\r\n",
         "core.inf=Core,11\r\nextra.inf=Extra,0\r\n",
         {IDD_WELCOME, IDD_LICENSE, IDD_USER_INFO, IDD_DESTINATION, IDD_SHELL_LINKS, IDD_PROGRAMS, IDD_FINISH},
         kSetupTypical},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Product product(c.settings, false, c.sections, c.components);
        RecordingPrompt prompt;
        std::vector<UINT> visited;
        const int result = RunWizardWith(product.installer, MakeFirstInstallationPages(product.installer),
                                         [&](HWND frame) { visited = WalkToFinish(frame); });
        EXPECT_EQ(result, IDC_WIZARD_FINISH);
        EXPECT_EQ(visited, c.pages);
        EXPECT_EQ(product.installer.m_nSetupType, c.mode);
    }
}

TEST(ShapingPagesTest, AGroupNeedsOneOfItsAlternativesAndAHiddenGroupShowsItsChildren)
{
    // The groups name their members in their own [Components], so setup.inf lists only the two
    // groups and the core. COM has no InstallDefault and starts selected in a custom setup, while
    // USB with 0,0,0 starts off; that is why the page opens with one alternative chosen and Next
    // enabled.
    const std::vector<std::pair<std::string, std::string>> scripts = {
        {"readers.inf", "[Settings]\r\nTitle=\"Считыватели\"\r\n[Components]\r\ncom.inf=,10\r\nusb.inf=,10\r\n"},
        {"com.inf", "[Settings]\r\nTitle=\"COM\"\r\n"},
        {"usb.inf", "[Settings]\r\nTitle=\"USB\"\r\nInstallDefault=0,0,0\r\n"},
        {"docs.inf", "[Settings]\r\nTitle=\"Документы\"\r\n[Components]\r\nmanual.inf=,0\r\n"},
        {"manual.inf", "[Settings]\r\nTitle=\"Руководство\"\r\n"},
    };
    Product product("", false, "", "core.inf=Core,11\r\nreaders.inf=Readers,0\r\ndocs.inf=Docs,110\r\n", scripts);
    RecordingPrompt prompt;
    const int result = RunWizardWith(product.installer, MakeFirstInstallationPages(product.installer), [&](HWND frame) {
        HWND page = WalkToDestination(frame);
        // A folder that already exists, so no question about creating it is asked. The empty list
        // of questions at the end of the test depends on this.
        Type(page, IDC_DESTINATION_PATH, product.dir.Path());
        Press(frame, IDC_WIZARD_NEXT);
        page = CurrentPage(frame);
        ASSERT_EQ(PageOf(page), static_cast<UINT>(IDD_SETUP_TYPE));
        Press(page, IDC_SETUP_CUSTOM);
        EXPECT_EQ(product.installer.m_nSetupType, kSetupCustom);
        Press(frame, IDC_WIZARD_NEXT);
        page = CurrentPage(frame);
        ASSERT_EQ(PageOf(page), static_cast<UINT>(IDD_COMPONENTS));
        EXPECT_EQ(Text(frame), "Компоненты программного продукта");
        HWND tree = GetDlgItem(page, IDC_COMPONENT_TREE);
        // The hidden group is not shown; its child stands in its place.
        EXPECT_EQ(TreeItems(tree), (std::vector<std::string>{"Ядро", "Считыватели", ">COM", ">USB", "Руководство"}));
        EXPECT_TRUE(Enabled(frame, IDC_WIZARD_NEXT));
        // Neither alternative: Next goes off, and Enter does not get past the page.
        ToggleComponent(page, "COM");
        EXPECT_FALSE(ComponentNamed(product.installer, "com.inf")->IsSelected());
        EXPECT_FALSE(Enabled(frame, IDC_WIZARD_NEXT));
        SendMessageA(frame, WM_COMMAND, MAKEWPARAM(IDC_WIZARD_NEXT, BN_CLICKED), 0);
        EXPECT_EQ(PageOf(CurrentPage(frame)), static_cast<UINT>(IDD_COMPONENTS));
        ToggleComponent(page, "USB");
        EXPECT_TRUE(Enabled(frame, IDC_WIZARD_NEXT));
        // Without the readers at all the alternatives are not asked for.
        ToggleComponent(page, "Считыватели");
        // Switching the group off takes its members with it, so USB, selected a moment ago, is off
        // again.
        EXPECT_FALSE(ComponentNamed(product.installer, "usb.inf")->IsSelected());
        EXPECT_TRUE(Enabled(frame, IDC_WIZARD_NEXT));
        ToggleComponent(page, "USB");
        // It works upwards too: selecting a member brings its group back. COM stays off, so USB is
        // now the only alternative chosen.
        EXPECT_TRUE(ComponentNamed(product.installer, "readers.inf")->IsSelected());
        // The manual off: its hidden group still holds.
        ToggleComponent(page, "Руководство");
        EXPECT_FALSE(ComponentNamed(product.installer, "manual.inf")->IsSelected());
        EXPECT_TRUE(ComponentNamed(product.installer, "docs.inf")->IsSelected());
        EXPECT_TRUE(Enabled(frame, IDC_WIZARD_NEXT));
        Press(frame, IDC_WIZARD_NEXT);
        EXPECT_EQ(PageOf(CurrentPage(frame)), static_cast<UINT>(IDD_SHELL_LINKS));
        // Back to the components: the pictures follow the selection the page left.
        Press(frame, IDC_WIZARD_BACK);
        EXPECT_EQ(PageOf(CurrentPage(frame)), static_cast<UINT>(IDD_COMPONENTS));
        EXPECT_TRUE(Enabled(frame, IDC_WIZARD_NEXT));
    });
    // The script stops on the components page without pressing Finish, so the wizard is ended for
    // it. What was selected there is in the record all the same.
    EXPECT_EQ(result, 99);
    EXPECT_FALSE(ComponentNamed(product.installer, "com.inf")->IsSelected());
    EXPECT_TRUE(ComponentNamed(product.installer, "usb.inf")->IsSelected());
    EXPECT_TRUE(prompt.Ids().empty());
}

TEST(ShapingPagesTest, TheShortcutsFolderIsPickedOrTyped)
{
    // A folder of the user's Start menu to pick.
    char programs[MAX_PATH] = {};
    ASSERT_TRUE(SHGetSpecialFolderPathA(nullptr, programs, CSIDL_PROGRAMS, TRUE));
    const std::string tools = std::string(programs) + "\\Tools";
    // The result is not looked at, since the folder may be left from an earlier run. The check on
    // the next line covers it: Utilities can exist only if Tools does.
    CreateDirectoryA(tools.c_str(), nullptr);
    ASSERT_TRUE(CreateDirectoryA((tools + "\\Utilities").c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
    for (const bool hideDesktop : {false, true}) {
        SCOPED_TRACE(hideDesktop ? "HideDesktopShortcut" : "desktop offered");
        Product product(hideDesktop ? "HideDesktopShortcut\r\n" : "");
        RecordingPrompt prompt;
        const int result = RunWizardWith(
            product.installer, MakeFirstInstallationPages(product.installer), [&](HWND frame) {
                HWND page = WalkToDestination(frame);
                Type(page, IDC_DESTINATION_PATH, product.dir.Path());
                Press(frame, IDC_WIZARD_NEXT);
                // The first Next leaves the destination page, the second the setup-type page with
                // typical preselected, which leads straight to the shortcuts.
                Press(frame, IDC_WIZARD_NEXT);
                page = CurrentPage(frame);
                ASSERT_EQ(PageOf(page), static_cast<UINT>(IDD_SHELL_LINKS));
                EXPECT_EQ(Shown(page, IDC_DESKTOP_SHORTCUTS), !hideDesktop);
                HWND tree = GetDlgItem(page, IDC_FOLDER_TREE);
                HTREEITEM item = FindItem(tree, "Tools");
                ASSERT_NE(item, nullptr);
                SelectItem(tree, item);
                EXPECT_EQ(ItemText(page, IDC_SHELL_LINKS_FOLDER), "Tools\\Морвален Шлюз");
                // The right arrow opens the selected folder, so that the one inside it can be
                // found and picked.
                PressKey(tree, VK_RIGHT, false);
                item = FindItem(tree, "Utilities");
                ASSERT_NE(item, nullptr);
                SelectItem(tree, item);
                // The picked folder is put in front of the group's own name each time. The second
                // pick replaces the first path instead of being added after "Морвален Шлюз".
                EXPECT_EQ(ItemText(page, IDC_SHELL_LINKS_FOLDER), "Tools\\Utilities\\Морвален Шлюз");
                // Empty: only Back.
                Type(page, IDC_SHELL_LINKS_FOLDER, "");
                EXPECT_FALSE(Enabled(frame, IDC_WIZARD_NEXT));
                // A name no folder can have keeps the page with its message.
                for (const char* bad : {"Мой|Шлюз", "..\\..\\Шлюз", "C:\\Шлюз"}) {
                    prompt.Clear();
                    Type(page, IDC_SHELL_LINKS_FOLDER, bad);
                    EXPECT_TRUE(Enabled(frame, IDC_WIZARD_NEXT));
                    Press(frame, IDC_WIZARD_NEXT);
                    EXPECT_EQ(prompt.Ids(), std::vector<UINT>{IDS_BAD_START_MENU_FOLDER}) << bad;
                    EXPECT_NE(prompt.LastText().find(std::string("Имя папки \"") + bad + "\""), std::string::npos)
                        << prompt.LastText();
                    EXPECT_EQ(PageOf(CurrentPage(frame)), static_cast<UINT>(IDD_SHELL_LINKS)) << bad;
                }
                // None of the refused names reached the record; the group still has the name from
                // setup.inf.
                EXPECT_EQ(AnsiToUtf8(product.installer.m_linkGroups.front().strText), "Морвален Шлюз");
                Type(page, IDC_SHELL_LINKS_FOLDER, "Мой\\Шлюз");
                // A click beside the items leaves no folder selected and the edit as typed.
                RECT area = {};
                // Aims at the middle of the tree's width, 3 pixels above its lower edge. This
                // assumes that the few items shown do not reach down to the last row.
                GetClientRect(tree, &area);
                const LPARAM beside = MAKELPARAM(area.right / 2, area.bottom - 3);
                SendMessageA(tree, WM_LBUTTONDOWN, MK_LBUTTON, beside);
                SendMessageA(tree, WM_LBUTTONUP, 0, beside);
                Pump();
                EXPECT_EQ(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CARET, 0), 0);
                EXPECT_EQ(ItemText(page, IDC_SHELL_LINKS_FOLDER), "Мой\\Шлюз");
                // In the other run the button is hidden, so the user could not press it, and the
                // group must end up without desktop shortcuts.
                if (!hideDesktop)
                    Press(page, IDC_DESKTOP_SHORTCUTS);
                Press(frame, IDC_WIZARD_NEXT);
                EXPECT_EQ(PageOf(CurrentPage(frame)), static_cast<UINT>(IDD_PROGRAMS));
            });
        EXPECT_EQ(result, 99);
        EXPECT_EQ(AnsiToUtf8(product.installer.m_linkGroups.front().strText), "Мой\\Шлюз");
        EXPECT_EQ(product.installer.m_linkGroups.front().bDesktop, !hideDesktop);
    }
}

} // namespace

namespace {

// Finish sets the selection again from a typical, minimal or remove-all mode; any other mode
// keeps what the user chose.
TEST(FinishPageTest, FinishSelectsAgainFromTheMode)
{
    // The last two columns are the selection expected after Finish. Typical and minimal bring back
    // the core and drop the extra component, removal clears both, and the other three keep the
    // starting choice: core off, extra on.
    struct {
        int mode;
        bool core;  // InstallDefault 1,1,1 (no line)
        bool extra; // InstallDefault 0,0,1
    } const cases[] = {
        {kSetupTypical, true, false}, {kSetupMinimal, true, false},   {kSetupRemoveAll, false, false},
        {kSetupCustom, false, true},  {kSetupAddRemove, false, true}, {kSetupReinstall, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        Product product("");
        // A choice no setup type makes: the custom-only component without the required one.
        for (Component* component : product.installer.Components())
            component->SetSelected(component->FileName() == "extra.inf", false);
        // Set after the selection has been made by hand, so the mode and the components disagree
        // at first. Finish has to settle which of the two counts.
        product.installer.m_nSetupType = c.mode;
        auto pages = MakeFirstInstallationPages(product.installer);
        // The summary is the last page of the set, and its handler is called directly. No wizard
        // frame is open here, so the outcome depends on the record alone.
        EXPECT_TRUE(pages.back()->OnWizardFinish());
        for (Component* component : product.installer.Components()) {
            if (component->FileName() == "core.inf") {
                EXPECT_EQ(component->IsSelected(), c.core);
            }
            if (component->FileName() == "extra.inf") {
                EXPECT_EQ(component->IsSelected(), c.extra);
            }
        }
    }
}

} // namespace
