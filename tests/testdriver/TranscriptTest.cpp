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

TEST(Transcript, WithoutExitLineHasNoExitCode)
{
    Transcript t;
    ASSERT_TRUE(ParseTranscript("box 1\ncaption: x\n", t));
    EXPECT_FALSE(t.exitCode.has_value());
    EXPECT_FALSE(t.timedOut);
}

}  // namespace
}  // namespace testdriver
