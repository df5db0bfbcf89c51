#include "testdriver/Transcript.h"

#include <gtest/gtest.h>

namespace testdriver {
namespace {

TEST(Transcript, EscapingKeepsFieldsOnOneLineAndRoundTrips)
{
    struct {
        const char* raw;
        bool bar;
        const char* escaped;
    } const cases[] = {
        {"plain", false, "plain"},
        {"two\nlines", false, "two\\nlines"},
        {"cr\r\nlf", false, "cr\\r\\nlf"},
        {"tab\there", false, "tab\\there"},
        {"back\\slash", false, "back\\\\slash"},
        {"a|b", false, "a|b"},
        {"a|b", true, "a\\|b"},
        {"Ошибка\nдиска", false, "Ошибка\\nдиска"},
        {"\\n is not a line break", false, "\\\\n is not a line break"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.raw);
        EXPECT_EQ(EscapeField(c.raw, c.bar), c.escaped);
        EXPECT_EQ(UnescapeField(c.escaped), c.raw);
    }
}

TEST(Transcript, FormatsBoxesAsDocumented)
{
    TranscriptBox box;
    box.number = 2;
    box.caption = "Установка";
    box.text = "Нет места\nна диске";
    box.buttons = {{4, "Повтор"}, {2, "Отмена"}};
    box.icon = "error";
    box.answer = "Retry";
    box.rule = 3;
    EXPECT_EQ(FormatBox(box),
              "box 2\ncaption: Установка\ntext: Нет места\\nна диске\nbuttons: 4:Повтор|2:Отмена\n"
              "icon: error\nanswer: Retry\nrule: 3\n\n");
    box.unanswered = true;
    box.answer = "Cancel";
    box.rule = 0;
    EXPECT_NE(FormatBox(box).find("\nanswer: unanswered Cancel\nrule: none\n"), std::string::npos);
    box.buttons = {{12323, "< Назад", false}, {12324, "Далее >"}, {2, "Отмена", false}};
    EXPECT_NE(FormatBox(box).find("\nbuttons: 12323:< Назад|12324:Далее >|2:Отмена\ndisabled: 12323|2\nicon: "),
              std::string::npos);
    EXPECT_EQ(FormatWindow({1, "Background", "Установка продукта"}),
              "window 1\nclass: Background\ncaption: Установка продукта\n\n");
    EXPECT_EQ(FormatExit(-16), "exit: -16\n");
    EXPECT_EQ(FormatExit(2147418113), "exit: 2147418113\n");
}

TEST(Transcript, ParsesWhatItFormats)
{
    TranscriptBox first;
    first.number = 1;
    first.caption = "A|B";
    first.text = "";
    first.buttons = {{1, "O|K"}, {2, "back\\slash", false}, {7, "", false}};
    first.icon = "unknown";
    first.answer = "OK";
    first.rule = 1;
    TranscriptBox second;
    second.number = 2;
    second.caption = "";
    second.text = "x\ny";
    second.icon = "none";
    second.answer = "Yes";
    second.unanswered = true;
    const std::string text = FormatBox(first) + FormatWindow({1, "Cls", "Окно"}) + FormatNote("line\nbreak") +
                             FormatBox(second) + FormatTimeout() + FormatExit(-1073741819);

    Transcript t;
    std::string error;
    ASSERT_TRUE(ParseTranscript(text, t, &error)) << error;
    ASSERT_EQ(t.boxes.size(), 2u);
    ASSERT_EQ(t.windows.size(), 1u);
    for (int i = 0; i < 2; ++i) {
        const TranscriptBox& want = i == 0 ? first : second;
        const TranscriptBox& got = t.boxes[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(got.number, want.number);
        EXPECT_EQ(got.caption, want.caption);
        EXPECT_EQ(got.text, want.text);
        ASSERT_EQ(got.buttons.size(), want.buttons.size());
        for (size_t b = 0; b < want.buttons.size(); ++b) {
            EXPECT_EQ(got.buttons[b].id, want.buttons[b].id);
            EXPECT_EQ(got.buttons[b].text, want.buttons[b].text);
            EXPECT_EQ(got.buttons[b].enabled, want.buttons[b].enabled);
        }
        EXPECT_EQ(got.icon, want.icon);
        EXPECT_EQ(got.answer, want.answer);
        EXPECT_EQ(got.unanswered, want.unanswered);
        EXPECT_EQ(got.rule, want.rule);
    }
    EXPECT_EQ(t.windows[0].windowClass, "Cls");
    EXPECT_EQ(t.windows[0].caption, "Окно");
    ASSERT_EQ(t.notes.size(), 1u);
    EXPECT_EQ(t.notes[0], "line\nbreak");
    EXPECT_TRUE(t.timedOut);
    EXPECT_EQ(t.exitCode, -1073741819);
}

TEST(Transcript, FormatsAndParsesTheCrash)
{
    struct {
        TranscriptCrash crash;
        const char* line;
    } const cases[] = {
        {{0xC0000005, 0x0040152E, "boxes.exe+0x152E"}, "crash: 0xC0000005 at 0x0040152E boxes.exe+0x152E\n"},
        {{0xC00000FD, 0x7FFB12345678ull, "ntdll.dll+0x5678"}, "crash: 0xC00000FD at 0x7FFB12345678 ntdll.dll+0x5678\n"},
        {{0x80000003, 0x10, ""}, "crash: 0x80000003 at 0x00000010\n"},
        {{0xE06D7363, 0x1000, "odd name\nhere"}, "crash: 0xE06D7363 at 0x00001000 odd name\\nhere\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(FormatCrash(c.crash), c.line);
        EXPECT_EQ(FormatCrash(c.crash), "crash: " + CrashText(c.crash) + "\n");
        Transcript t;
        std::string error;
        ASSERT_TRUE(ParseTranscript(std::string(c.line) + FormatExit(2147418116), t, &error)) << error;
        ASSERT_TRUE(t.crash.has_value());
        EXPECT_EQ(t.crash->code, c.crash.code);
        EXPECT_EQ(t.crash->address, c.crash.address);
        EXPECT_EQ(t.crash->place, c.crash.place);
        EXPECT_EQ(t.exitCode, 2147418116);
    }
    Transcript t;
    ASSERT_TRUE(ParseTranscript(FormatExit(0), t));
    EXPECT_FALSE(t.crash.has_value());
}

TEST(Transcript, ToleratesWindowsLineEndsAndUnknownLines)
{
    Transcript t;
    ASSERT_TRUE(ParseTranscript("box 1\r\ncaption: C\r\nfuture: x\r\nanswer: OK\r\n\r\nexit: 0\r\n", t));
    ASSERT_EQ(t.boxes.size(), 1u);
    EXPECT_EQ(t.boxes[0].caption, "C");
    EXPECT_EQ(t.boxes[0].answer, "OK");
    EXPECT_EQ(t.exitCode, 0);
}

TEST(Transcript, RejectsMalformedBlocks)
{
    const char* const cases[] = {
        "box one\n",
        "window x\n",
        "box 1\nbuttons: OK|Cancel\n",
        "box 1\nbuttons: 1:OK|x:Cancel\n",
        "exit: twelve\n",
        "box 1\nbuttons: 1:OK\ndisabled: OK\n",
        "exit: \n",
        "crash: 0xC0000005\n",
        "crash: C0000005 at 0x10\n",
        "crash: 0xC0000005 at 10\n",
        "crash: 0x1C0000005 at 0x10\n",
        "crash: 0xC0000005 at 0x1G place\n",
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        Transcript t;
        std::string error;
        EXPECT_FALSE(ParseTranscript(text, t, &error));
        EXPECT_EQ(error.rfind("line ", 0), 0u);
    }
}

TranscriptControl MakeControl(int id, const char* kind)
{
    TranscriptControl c;
    c.id = id;
    c.kind = kind;
    return c;
}

TEST(Transcript, FormatsControlLinesAsDocumented)
{
    TranscriptControl edit = MakeControl(2047, "edit");
    edit.hasText = true;
    edit.text = "Иван";
    edit.focused = true;
    TranscriptControl password = MakeControl(1043, "password");
    password.hasText = true;
    password.filled = true;
    TranscriptControl radio = MakeControl(1022, "radio");
    radio.hasText = true;
    radio.text = "Я принимаю соглашение";
    radio.checked = true;
    TranscriptControl list = MakeControl(1027, "listview");
    list.hasItems = true;
    list.items = {{{"Библиотеки времени выполнения", "runtime.exe"}, 0}, {{"a|b", "c\"d"}, 0}};
    list.selected = {0};
    TranscriptControl tree = MakeControl(1030, "treeview");
    tree.hasItems = true;
    tree.items = {{{"Продукт"}, 0}, {{"Библиотеки"}, 1}, {{"Русская"}, 2}};
    tree.selected = {1, 2};
    tree.states = {2, 1, 0};
    tree.images = {0, 1, 7};
    TranscriptControl next = MakeControl(12324, "button");
    next.hasText = true;
    next.text = " &Далее >";
    next.disabled = true;
    next.isDefault = true;
    TranscriptControl empty = MakeControl(1032, "listbox");
    empty.hasItems = true;
    TranscriptControl picture = MakeControl(-1, "picture");
    TranscriptControl summary = MakeControl(1040, "edit");
    summary.hasText = true;
    summary.text = "a\r\nb\\c|d";
    summary.readOnly = true;
    summary.indeterminate = true;
    summary.checked = true;
    struct {
        const TranscriptControl* control;
        const char* line;
    } const cases[] = {
        {&edit, "2047 edit \"Иван\" focused"},
        {&password, "1043 password \"\" filled"},
        {&radio, "1022 radio \"Я принимаю соглашение\" checked"},
        {&list, "1027 listview items: \"Библиотеки времени выполнения|runtime.exe\" \"a\\|b|c\\\"d\" selected: 0"},
        {&tree,
         "1030 treeview items: \"Продукт\" >\"Библиотеки\" >>\"Русская\" selected: 1,2 states: 2,1,0 images: 0,1,7"},
        {&next, "12324 button \" &Далее >\" disabled default"},
        {&empty, "1032 listbox items:"},
        {&picture, "-1 picture"},
        {&summary, "1040 edit \"a\\r\\nb\\\\c\\|d\" checked indeterminate readonly"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(FormatControl(*c.control), c.line);
        TranscriptControl back;
        ASSERT_TRUE(ParseControlLine(c.line, back));
        EXPECT_EQ(FormatControl(back), c.line);
        EXPECT_EQ(back.id, c.control->id);
        EXPECT_EQ(back.kind, c.control->kind);
        EXPECT_EQ(back.text, c.control->text);
        EXPECT_EQ(back.hasText, c.control->hasText);
        EXPECT_EQ(back.hasItems, c.control->hasItems);
        ASSERT_EQ(back.items.size(), c.control->items.size());
        for (size_t i = 0; i < back.items.size(); ++i) {
            EXPECT_EQ(back.items[i].cells, c.control->items[i].cells) << i;
            EXPECT_EQ(back.items[i].depth, c.control->items[i].depth) << i;
        }
        EXPECT_EQ(back.selected, c.control->selected);
        EXPECT_EQ(back.states, c.control->states);
        EXPECT_EQ(back.images, c.control->images);
    }
    EXPECT_EQ(list.items[1].Text(), "a|b|c\"d");
}

TEST(Transcript, RejectsMalformedControlLines)
{
    const char* const cases[] = {
        "",
        "2047",
        "x edit",
        "2047 \"edit\"",
        "2047 edit \"open",
        "2047 edit \"a\" shiny",
        "2047 edit \"a\" \"b\"",
        "1027 listview items: \"a\" selected:",
        "1027 listview items: \"a\" selected: x",
        "1027 listview items: \"a\" chosen: 0",
        "1027 listview items: \"a\" images: 1,",
        "1027 listview >edit",
        "1027 listview items: \"a\" selected: 0 \"b\"",
    };
    for (const char* line : cases) {
        SCOPED_TRACE(line);
        TranscriptControl c;
        EXPECT_FALSE(ParseControlLine(line, c));
    }
    Transcript t;
    std::string error;
    EXPECT_FALSE(ParseTranscript("box 1\ncontrol: 2047 edit \"x\" shiny\n", t, &error));
    EXPECT_EQ(error, "line 2: bad control");
    EXPECT_FALSE(ParseTranscript("box 1\nfocus: here\n", t, &error));
}

TEST(Transcript, ParsesTheControlsFocusActionsAndPictureOfABox)
{
    TranscriptBox box;
    box.number = 3;
    box.caption = "Мастер";
    box.icon = "none";
    box.answer = "Next";
    box.rule = 2;
    TranscriptControl edit = MakeControl(2047, "edit");
    edit.hasText = true;
    edit.text = "Иван";
    TranscriptControl same = MakeControl(2047, "static");
    box.controls = {MakeControl(-1, "picture"), edit, same};
    box.hasFocus = true;
    box.focus = 2047;
    box.actions = {"type 2047 \"a; b\"", "choose 1027 \"x \\\"; y\"", "press text:\"Далее >\""};
    box.picture = "03-Мастер.bmp";
    const std::string text = FormatBox(box);
    // Today's fields first, unchanged, for readers that know only those.
    EXPECT_EQ(text.rfind("box 3\ncaption: Мастер\ntext: \nbuttons: \nicon: none\nanswer: Next\nrule: 2\n"
                         "control: -1 picture\ncontrol: 2047 edit \"Иван\"\n",
                         0),
              0u)
        << text;
    Transcript t;
    std::string error;
    ASSERT_TRUE(ParseTranscript(text + FormatBox(TranscriptBox()), t, &error)) << error;
    ASSERT_EQ(t.boxes.size(), 2u);
    const TranscriptBox& got = t.boxes[0];
    ASSERT_EQ(got.controls.size(), 3u);
    ASSERT_NE(got.Control(2047), nullptr);
    EXPECT_EQ(got.Control(2047)->kind, "edit");
    EXPECT_EQ(got.Control(2047)->text, "Иван");
    EXPECT_EQ(got.Control(-1)->kind, "picture");
    EXPECT_EQ(got.Control(5), nullptr);
    EXPECT_TRUE(got.hasFocus);
    EXPECT_EQ(got.focus, 2047);
    EXPECT_EQ(got.actions, box.actions);
    EXPECT_EQ(got.picture, box.picture);
    // A box without the new lines has none of them.
    EXPECT_TRUE(t.boxes[1].controls.empty());
    EXPECT_FALSE(t.boxes[1].hasFocus);
    EXPECT_TRUE(t.boxes[1].actions.empty());
    EXPECT_EQ(FormatBox(TranscriptBox()).find("focus"), std::string::npos);

    box.focus = 0;
    ASSERT_TRUE(ParseTranscript(FormatBox(box), t));
    EXPECT_TRUE(t.boxes[0].hasFocus);
    EXPECT_EQ(t.boxes[0].focus, 0);
    EXPECT_NE(FormatBox(box).find("\nfocus: none\n"), std::string::npos);
}

TEST(Transcript, WithoutExitLineHasNoExitCode)
{
    Transcript t;
    ASSERT_TRUE(ParseTranscript("box 1\ncaption: x\n", t));
    EXPECT_FALSE(t.exitCode.has_value());
    EXPECT_FALSE(t.timedOut);
}

}  // namespace
}  // namespace testdriver
