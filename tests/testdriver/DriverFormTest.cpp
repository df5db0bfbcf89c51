// The driver on boxes.exe's form: a frame with the wizard's buttons holding one child page at a
// time (edits, a password edit, radio buttons, check boxes, a list view, a tree view, a combo box,
// a list box). Its second page tells what the first was given and which notifications came.
#include "e2esupport/DriverRun.h"
#include "e2esupport/FolderWalk.h"
#include "e2esupport/ScratchFolder.h"
#include "e2esupport/TestArguments.h"
#include "e2esupport/TextFiles.h"
#include "e2esupport/WindowsPath.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <map>

namespace e2e {
namespace {

// Control ids of boxes.exe's form. The scripts in this file write them as plain numbers, so type
// 2047 fills kName and click 1022 picks kAccept; a changed id has to change here, in the script
// strings and in boxes.exe.
const int kBack = 12323, kNext = 12324, kFinish = 12325;
const int kName = 2047, kOrganization = 2046, kPassword = 1043, kAccept = 1022, kDecline = 1023;
const int kShortcut = 1029, kPartly = 1035, kPrograms = 1027, kSections = 1030, kDrive = 1031, kNumber = 1032;
const int kMessage = 1036, kSummary = 1040;

// Fills every control of the first page and finishes on the second.
const char kFillEverything[] =
    "caption \"сведения\" type 2047 \"Иван\" type 2046 \"ООО \\\"Север\\\"\" type 1043 \"тайна\" click 1022 "
    "tick 1029 tick 1035 choose 1027 \"runtime.exe\" choose 1030 \"Справка\" key 1030 Space choose 1031 \"D:\" "
    "choose 1032 \"два\" press Next\n"
    "caption \"итог\" press Finish\n";

class DriverForm : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_driver = BinaryPath("testdriver");
        m_boxes = BinaryPath("boxes");
        ASSERT_FALSE(m_driver.empty()) << "pass --testdriver=<path>";
        ASSERT_FALSE(m_boxes.empty()) << "pass --boxes=<path>";
    }

    // Runs boxes.exe in its form mode. A crash or a timeout fails here for all tests of the
    // fixture, so they need not check for either. The checks are EXPECT, as ASSERT cannot stand in
    // a function that returns a value, and the caller goes on with whatever was recorded.
    DriverResult Run(const std::string& script, const std::string& pictures = std::string())
    {
        DriverRequest request;
        request.driverPath = m_driver;
        request.script = script;
        request.commandLine = QuoteArgument(m_boxes) + " form";
        request.timeoutSeconds = 30;
        request.graceSeconds = 0.3;
        request.picturesFolder = pictures;
        DriverResult result = RunTestDriver(request);
        EXPECT_EQ(result.error, "") << result.transcriptText;
        EXPECT_FALSE(result.crashed) << result.crash;
        EXPECT_FALSE(result.timedOut);
        return result;
    }

    std::string m_driver;
    std::string m_boxes;
};

// The summary page's lines, "Имя: Иван" as {"Имя", "Иван"}.
std::map<std::string, std::string> SummaryOf(const TranscriptBox& box)
{
    std::map<std::string, std::string> lines;
    const TranscriptControl* summary = box.Control(kSummary);
    if (!summary) {
        ADD_FAILURE() << "no summary on box " << box.number;
        return lines;
    }
    size_t start = 0;
    // Runs up to and including size(), so a last line without a line break is taken too. In "a:
    // b\r\nc", 7 characters long, the passes start at 0 and 6; the second sets end to 7 and start
    // to 9, which ends the loop.
    while (start <= summary->text.size()) {
        size_t end = summary->text.find("\r\n", start);
        if (end == std::string::npos)
            end = summary->text.size();
        const std::string line = summary->text.substr(start, end - start);
        // Splits at the first colon followed by a space, so "Диск: D:" keeps the colon of its
        // value. A line without that pair, such as the notification counts, becomes a key with an
        // empty value, and the tests look for it with count.
        const size_t colon = line.find(": ");
        if (colon != std::string::npos)
            lines[line.substr(0, colon)] = line.substr(colon + 2);
        else
            lines[line] = "";
        start = end + 2;
    }
    return lines;
}

// Writes an item's depth as leading > signs, so a tree comes out as a flat list: Русская, two
// levels down, is >>Русская, and a top-level item has no prefix.
std::vector<std::string> ItemTexts(const TranscriptControl& control)
{
    std::vector<std::string> texts;
    for (const TranscriptItem& item : control.items)
        texts.push_back(std::string(item.depth, '>') + item.Text());
    return texts;
}

TEST_F(DriverForm, FillsEveryKindOfControlAsAUserWould)
{
    DriverResult result = Run(kFillEverything);
    SCOPED_TRACE(result.transcriptText);
    ASSERT_EQ(result.transcript.boxes.size(), 2u);
    // The form exits with the id of the button that closed it, Finish here and IDCANCEL in the
    // tests that end with Cancel, not with a row of digits as message boxes do.
    EXPECT_EQ(result.exitCode, kFinish);

    const TranscriptBox& details = result.transcript.boxes[0];
    EXPECT_EQ(details.caption, "Анкета: сведения");
    // The name goes with the button's id, not its label: 12324 is recorded as Next though it reads
    // Далее >, while the button 103 of the paged wizard, with that label too, is recorded as 103.
    EXPECT_EQ(details.answer, "Next");
    // The first three parts of the literal form one script line, as a line break comes only after
    // each press.
    EXPECT_EQ(details.rule, 1);
    EXPECT_FALSE(details.unanswered);
    // Actions are recorded in script form in the order they were done, with the final press as the
    // last entry. The text typed into the password edit is masked, unlike that of the other two
    // edits.
    const std::vector<std::string> actions = {"type 2047 \"Иван\"",
                                              "type 2046 \"ООО \\\"Север\\\"\"",
                                              "type 1043 <hidden>",
                                              "click 1022",
                                              "tick 1029",
                                              "tick 1035",
                                              "choose 1027 \"runtime.exe\"",
                                              "choose 1030 \"Справка\"",
                                              "key 1030 Space",
                                              "choose 1031 \"D:\"",
                                              "choose 1032 \"два\"",
                                              "press Next"};
    EXPECT_EQ(details.actions, actions);

    const TranscriptBox& summary = result.transcript.boxes[1];
    EXPECT_EQ(summary.caption, "Анкета: итог");
    EXPECT_EQ(summary.answer, "Finish");
    // The notification counts in the summary are no totals over the page: three edits are typed
    // into, yet EN_CHANGE is 1, and one click plus two ticks give BN_CLICKED 1. The map cannot be
    // const, because operator[] may insert a key.
    std::map<std::string, std::string> lines = SummaryOf(summary);
    EXPECT_EQ(lines["Имя"], "Иван");
    EXPECT_EQ(lines["Организация"], "ООО \"Север\"");
    EXPECT_EQ(lines["Пароль"], "5 знаков");
    EXPECT_EQ(lines["Соглашение"], "принято");
    EXPECT_EQ(lines["Ярлык"], "да");
    EXPECT_EQ(lines["Частично"], "да");
    EXPECT_EQ(lines["Программа"], "runtime.exe");
    EXPECT_EQ(lines["Раздел"], "Справка");
    // choose on the tree moves the selection, seen in Раздел; the check mark comes from key 1030
    // Space, which acts on the selected item. The script therefore has to choose first and send
    // the key second.
    EXPECT_EQ(lines["Отмечено"], "Справка");
    EXPECT_EQ(lines["Диск"], "D:");
    EXPECT_EQ(lines["Число"], "два");
    // Each change reached the page once, as one from the keyboard or the mouse does.
    EXPECT_EQ(lines.count("EN_CHANGE 1, LVN_ITEMCHANGED 1, TVN_SELCHANGED 1, CBN_SELCHANGE 1, LBN_SELCHANGE 1, "
                          "BN_CLICKED 1"),
              1u);
    // The password is nowhere in the transcript.
    EXPECT_EQ(result.transcriptText.find("тайна"), std::string::npos);
    EXPECT_TRUE(result.transcript.notes.empty());
}

TEST_F(DriverForm, RecordsThePageControlsInTabOrder)
{
    DriverResult result = Run("first press Cancel");
    SCOPED_TRACE(result.transcriptText);
    ASSERT_GE(result.transcript.boxes.size(), 1u);
    const TranscriptBox& box = result.transcript.boxes[0];
    // The frame's buttons, then the page's controls (Finish is hidden on the first page).
    std::vector<int> ids;
    for (const TranscriptControl& c : box.controls)
        ids.push_back(c.id);
    // -1 is the id of the static labels in front of the edits. It occurs three times, so a label
    // is reached by position: controls[3] below is the first one, after Back, Next and Cancel.
    const std::vector<int> expected = {kBack,         kNext,     IDCANCEL,  -1,      kName,    -1,
                                       kOrganization, -1,        kPassword, kAccept, kDecline, kShortcut,
                                       kPartly,       kPrograms, kSections, kDrive,  kNumber,  kMessage};
    EXPECT_EQ(ids, expected);
    EXPECT_EQ(box.Control(kFinish), nullptr);

    struct {
        int id;
        const char* kind;
        const char* text; // nullptr: the control shows no text of its own
        bool checked;
        bool disabled;
    } const cases[] = {
        {kBack, "button", "< &Назад", false, true},
        {kNext, "button", " &Далее >", false, true},
        {IDCANCEL, "button", "Отмена", false, false},
        {kName, "edit", "", false, false},
        {kPassword, "password", "", false, false},
        {kAccept, "radio", "Я принимаю соглашение", false, false},
        {kDecline, "radio", "Я не принимаю соглашение", true, false},
        {kShortcut, "check", "Ярлык на рабочем столе", false, false},
        {kPrograms, "listview", nullptr, false, false},
        {kSections, "treeview", nullptr, false, false},
        {kDrive, "combobox", "C:", false, false},
        {kNumber, "listbox", nullptr, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        const TranscriptControl* control = box.Control(c.id);
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->kind, c.kind);
        // hasText tells a control with empty text from one that has no text of its own: the name
        // edit is recorded with "", the list view with none.
        EXPECT_EQ(control->hasText, c.text != nullptr);
        if (c.text) {
            EXPECT_EQ(control->text, c.text);
        }
        EXPECT_EQ(control->checked, c.checked);
        EXPECT_EQ(control->disabled, c.disabled);
    }
    EXPECT_TRUE(box.Control(kNext)->isDefault);
    EXPECT_EQ(box.controls[3].text, "&Имя:");
    EXPECT_EQ(box.controls[3].kind, "static");

    const TranscriptControl& programs = *box.Control(kPrograms);
    ASSERT_EQ(programs.items.size(), 2u);
    EXPECT_EQ(programs.items[0].cells, (std::vector<std::string>{"Библиотеки времени выполнения", "runtime.exe"}));
    EXPECT_EQ(programs.items[1].Text(), "Справка|help.exe");
    EXPECT_TRUE(programs.selected.empty());
    EXPECT_TRUE(programs.states.empty());

    const TranscriptControl& sections = *box.Control(kSections);
    EXPECT_EQ(ItemTexts(sections),
              (std::vector<std::string>{"Продукт", ">Библиотеки", ">Справка", ">>Русская", "Примеры"}));
    // The tree's check boxes: state image 1 is a clear box; its pictures are all the clear one.
    EXPECT_EQ(sections.states, (std::vector<int>{1, 1, 1, 1, 1}));
    EXPECT_EQ(sections.images, (std::vector<int>{1, 1, 1, 1, 1}));
    EXPECT_TRUE(programs.images.empty());

    const TranscriptControl& drive = *box.Control(kDrive);
    EXPECT_EQ(ItemTexts(drive), (std::vector<std::string>{"C:", "D:", "E:"}));
    EXPECT_EQ(drive.selected, std::vector<int>{0});
    EXPECT_EQ(ItemTexts(*box.Control(kNumber)), (std::vector<std::string>{"один", "два", "три"}));

    // The focus line names the control the focus flag marks.
    ASSERT_TRUE(box.hasFocus);
    if (box.focus) {
        ASSERT_NE(box.Control(box.focus), nullptr);
        EXPECT_TRUE(box.Control(box.focus)->focused);
    }
    int focusedCount = 0;
    for (const TranscriptControl& c : box.controls)
        focusedCount += c.focused;
    EXPECT_EQ(focusedCount, box.focus ? 1 : 0);
}

TEST_F(DriverForm, AnActionThatCannotBeDoneLeavesTheBoxUnanswered)
{
    // The cases cover a missing or disabled control, an action that does not fit the kind of
    // control, and an item that is not in the list. In the last one the typing works, but accept
    // was not clicked, so Next is still disabled when the press comes.
    struct {
        const char* name;
        const char* rule;
        const char* note; // part of the note the driver writes
    } const cases[] = {
        {"no such control", "type 9999 \"x\" press Next", "the box has no visible control 9999"},
        {"disabled control", "click 12323 press Cancel", "control 12323 is disabled"},
        {"typing into a radio button", "type 1022 \"x\" press Cancel", "control 1022 is no edit"},
        {"choosing in an edit", "choose 2047 \"x\" press Cancel", "not a list"},
        {"an item the list does not have", "choose 1027 \"nothing.exe\" press Cancel", "no item \"nothing.exe\""},
        {"unticking a radio button", "untick 1023 press Cancel", "control 1023 is no check box"},
        {"a key for a label", "key -1 Space press Cancel", "control -1 takes no keys"},
        {"the button stays disabled after the actions", "type 2047 \"Иван\" press Next",
         "names no enabled button of the box"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DriverResult result = Run(std::string("first ") + c.rule);
        SCOPED_TRACE(result.transcriptText);
        ASSERT_EQ(result.transcript.boxes.size(), 1u);
        const TranscriptBox& box = result.transcript.boxes[0];
        // Not pressed by the rule: the grace answer, Cancel, ends the form.
        EXPECT_TRUE(box.unanswered);
        // Several rules name Cancel themselves, and the grace answer is Cancel too, so the answer
        // and the exit code cannot tell the two apart. The unanswered flag and rule 0 do.
        EXPECT_EQ(box.rule, 0);
        EXPECT_EQ(box.answer, "Cancel");
        EXPECT_EQ(result.exitCode, IDCANCEL);
        ASSERT_EQ(result.transcript.notes.size(), 1u);
        EXPECT_NE(result.transcript.notes[0].find(c.note), std::string::npos) << result.transcript.notes[0];
        EXPECT_NE(result.transcript.notes[0].find("box 1"), std::string::npos);
    }
}

// tick and untick name a state to reach, not a click to make: the first tick of 1029 changes the
// box, the second finds it already set.
TEST_F(DriverForm, TickAndUntickLeaveABoxThatIsAlreadySo)
{
    // The second tick and the untick of a clear box are no clicks: one BN_CLICKED in all.
    DriverResult result = Run("first type 2047 \"Анна\" click 1022 tick 1029 tick 1029 untick 1035 press Next\n"
                              "box 2 press Finish\n");
    SCOPED_TRACE(result.transcriptText);
    ASSERT_EQ(result.transcript.boxes.size(), 2u);
    std::map<std::string, std::string> lines = SummaryOf(result.transcript.boxes[1]);
    EXPECT_EQ(lines["Имя"], "Анна");
    EXPECT_EQ(lines["Ярлык"], "да");
    EXPECT_EQ(lines["Частично"], "нет");
    EXPECT_EQ(lines["Программа"], "");
    EXPECT_EQ(lines["Отмечено"], "");
    EXPECT_EQ(lines.count("EN_CHANGE 1, LVN_ITEMCHANGED 0, TVN_SELCHANGED 0, CBN_SELCHANGE 0, LBN_SELCHANGE 0, "
                          "BN_CLICKED 1"),
              1u);
}

// Going back makes a new box with the next number. The first page is box 1 and then box 3, so the
// script can treat the two visits differently.
TEST_F(DriverForm, TypingReplacesTheWholeText)
{
    // Back to the first page, where the name is typed over.
    DriverResult result = Run("box 1 type 2047 \"Пётр\" type 1043 \"секрет\" click 1022 press Next\n"
                              "box 2 press Back\n"
                              "box 3 type 2047 \"Ян\" press Next\n"
                              "box 4 press Finish\n");
    SCOPED_TRACE(result.transcriptText);
    ASSERT_EQ(result.transcript.boxes.size(), 4u);
    const TranscriptBox& again = result.transcript.boxes[2];
    EXPECT_EQ(again.caption, "Анкета: сведения");
    ASSERT_NE(again.Control(kName), nullptr);
    // The controls are recorded as they stand before the rule's actions: box 3 shows Пётр although
    // its rule types Ян, which turns up in the summary of box 4.
    EXPECT_EQ(again.Control(kName)->text, "Пётр");
    EXPECT_TRUE(again.Control(kAccept)->checked);
    // The accepted agreement is kept over the trip to the second page, so Next is enabled from the
    // start and the rule for box 3 needs no click 1022.
    EXPECT_FALSE(again.Control(kNext)->disabled);
    EXPECT_EQ(SummaryOf(result.transcript.boxes[3])["Имя"], "Ян");
    // A filled password edit shows as filled, and its contents are nowhere in the transcript.
    ASSERT_NE(again.Control(kPassword), nullptr);
    EXPECT_TRUE(again.Control(kPassword)->filled);
    EXPECT_EQ(again.Control(kPassword)->text, "");
    EXPECT_EQ(SummaryOf(result.transcript.boxes[3])["Пароль"], "6 знаков");
    EXPECT_EQ(result.transcriptText.find("секрет"), std::string::npos);
    EXPECT_EQ(result.exitCode, kFinish);
}

TEST_F(DriverForm, AClickThatOpensABoxLetsTheBoxBeAnswered)
{
    // The message box holds the click; the form comes back as a box of its own once it is closed.
    DriverResult result = Run("box 1 click 1036 leave\ntext \"Нажата кнопка\" press OK\ndefault press Cancel\n");
    SCOPED_TRACE(result.transcriptText);
    ASSERT_EQ(result.transcript.boxes.size(), 3u);
    // Blocks come in the order the boxes were answered: the message box's before the form's.
    std::map<int, const TranscriptBox*> byNumber;
    for (const TranscriptBox& box : result.transcript.boxes)
        byNumber[box.number] = &box;
    ASSERT_EQ(byNumber.size(), 3u);
    EXPECT_EQ(result.transcript.boxes[0].number, 2);
    const TranscriptBox& form = *byNumber[1];
    const TranscriptBox& message = *byNumber[2];
    const TranscriptBox& formAgain = *byNumber[3];
    EXPECT_EQ(form.actions, (std::vector<std::string>{"click 1036", "leave"}));
    EXPECT_EQ(form.answer, "none");
    // leave counts as the work of rule 1: no button was pressed, so the answer is none, but the
    // rule number is not 0.
    EXPECT_EQ(form.rule, 1);
    EXPECT_EQ(message.text, "Нажата кнопка");
    EXPECT_EQ(message.answer, "OK");
    EXPECT_EQ(formAgain.caption, "Анкета: сведения");
    EXPECT_EQ(formAgain.answer, "Cancel");
    EXPECT_EQ(formAgain.rule, 3);
    EXPECT_TRUE(result.transcript.notes.empty());
    EXPECT_EQ(result.exitCode, IDCANCEL);
}

TEST_F(DriverForm, TakesAPictureOfEveryBox)
{
    ScratchFolder pictures("pictures");
    ASSERT_TRUE(pictures.IsValid());
    DriverResult result = Run(kFillEverything, pictures.PathOf("shots"));
    SCOPED_TRACE(result.transcriptText);
    ASSERT_EQ(result.transcript.boxes.size(), 2u);
    // The form states its own window size in the summary: "400x300" would give width 400 and
    // height 300. The picture is measured against that, so no fixed size is written here.
    const std::string size = SummaryOf(result.transcript.boxes[1])["Окно"];
    const size_t x = size.find('x');
    ASSERT_NE(x, std::string::npos) << size;
    const long width = std::stol(size.substr(0, x));
    const long height = std::stol(size.substr(x + 1));

    // The box number in two digits, then the caption with its colon turned into an underscore, as
    // Windows allows no colon in a file name.
    const std::vector<std::string> names = {"01-Анкета_ сведения.bmp", "02-Анкета_ итог.bmp"};
    std::vector<std::string> found;
    WalkFolder(pictures.PathOf("shots"), [&](const FolderEntry& e) { found.push_back(Cp1251ToUtf8(e.strRelative)); });
    EXPECT_EQ(found, names);
    // Wine's null display driver cannot copy the screen: the pictures are blank then, and said so once.
    if (!result.transcript.notes.empty()) {
        EXPECT_EQ(result.transcript.notes.size(), 1u);
        EXPECT_EQ(result.transcript.notes[0].rfind("the pictures are blank: cannot copy the screen", 0), 0u);
    }
    for (size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(result.transcript.boxes[i].picture, names[i]);
        std::optional<std::string> bytes = pictures.ReadBytes("shots\\" + Utf8ToCp1251(names[i]));
        ASSERT_TRUE(bytes.has_value());
        ASSERT_GE(bytes->size(), 54u);
        // Reads a little-endian 32-bit number: bytes 90 01 00 00 give 0x190, which is 400. The
        // casts to unsigned char keep a byte above 0x7F from spreading its sign, and the top byte
        // goes through unsigned long because shifting it by 24 could overflow an int.
        auto read32 = [&](size_t at) {
            return static_cast<long>(static_cast<unsigned char>((*bytes)[at]) |
                                     static_cast<unsigned char>((*bytes)[at + 1]) << 8 |
                                     static_cast<unsigned char>((*bytes)[at + 2]) << 16 |
                                     static_cast<unsigned long>(static_cast<unsigned char>((*bytes)[at + 3])) << 24);
        };
        EXPECT_EQ(bytes->substr(0, 2), "BM");
        // In a BMP the two headers take 14 + 40 = 54 bytes, with the width at offset 18, the
        // height at 22 and the bits per pixel at 28. A positive height means rows stored from the
        // bottom up.
        EXPECT_EQ(read32(18), width);
        EXPECT_EQ(read32(22), height);
        EXPECT_EQ((*bytes)[28], 24);
        // Rows of 3 bytes per pixel are padded to a multiple of 4: at width 401, 1203 bytes become
        // 1204, so 300 rows and the headers make 361254 bytes.
        EXPECT_EQ(bytes->size(), 54u + static_cast<size_t>((width * 3 + 3) / 4 * 4 * height));
    }
}

} // namespace
} // namespace e2e
