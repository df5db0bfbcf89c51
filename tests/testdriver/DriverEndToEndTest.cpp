// The driver against boxes.exe, a stand-in that shows the boxes its command line asks for and
// exits with the answers' ids as digits (Retry then Cancel: 42).
#include "e2esupport/DriverRun.h"
#include "e2esupport/TestArguments.h"
#include "e2esupport/TextFiles.h"
#include "e2esupport/WindowsPath.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <iterator>

namespace e2e {
namespace {

// Converts the text to cp1251 and writes every byte except ASCII letters and digits as %XX: "no
// disk" becomes no%20disk and stays one argument without quotes. The percent sign is escaped too,
// so a whole step can be encoded again inside child:.
std::string Percent(const std::string& utf8)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    // Read as unsigned because cp1251 puts Cyrillic above 0x7F: Я is 0xDF and gives %DF. As a
    // signed char it would be negative, and c >> 4 would index before the table.
    for (unsigned char c : Utf8ToCp1251(utf8)) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
            out += static_cast<char>(c);
        else
            out += std::string("%") + hex[c >> 4] + hex[c & 15];
    }
    return out;
}

// Builds the step for one message box with the flags in decimal: MB_RETRYCANCEL | MB_ICONERROR is
// 5 | 16, so the text "one" gives box:21:one. Percent keeps colons of the text out of the step's
// own syntax.
std::string Box(unsigned flags, const std::string& utf8Text)
{
    return "box:" + std::to_string(flags) + ":" + Percent(utf8Text);
}

// This step shows no box itself but sets the caption of one after it, so it adds no answer to a
// scenario.
std::string Caption(const std::string& utf8) { return "caption:" + Percent(utf8); }

class DriverEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_driver = BinaryPath("testdriver");
        m_boxes = BinaryPath("boxes");
        ASSERT_FALSE(m_driver.empty()) << "pass --testdriver=<path>";
        ASSERT_FALSE(m_boxes.empty()) << "pass --boxes=<path>";
    }

    // Starts boxes.exe under the driver with one script and one list of steps. The steps are
    // joined with spaces exactly as given and only the program path is quoted, so a step with a
    // space must bring its own quotes or come from Percent.
    DriverResult Run(const std::string& script, const std::vector<std::string>& steps, double timeout = 30)
    {
        DriverRequest request;
        request.driverPath = m_driver;
        request.script = script;
        request.commandLine = QuoteArgument(m_boxes);
        for (const std::string& step : steps)
            request.commandLine += " " + step;
        request.timeoutSeconds = timeout;
        request.graceSeconds = 0.3;
        DriverResult result = RunTestDriver(request);
        // EXPECT, since ASSERT cannot stand in a function that returns a value. error has to be
        // empty even after a timeout, a crash or a refused script: exitCode and the transcript
        // tell those.
        EXPECT_EQ(result.error, "") << result.transcriptText;
        return result;
    }

    std::string m_driver;
    std::string m_boxes;
};

// answers and rules run in parallel, one entry per expected box. The loop indexes both by the
// length of answers, so a scenario needs as many rules as answers.
struct Scenario {
    const char* name;
    const char* script;
    std::vector<std::string> steps;
    std::vector<const char*> answers;  // as the transcript names them
    std::vector<int> rules;            // script line per box, 0 unanswered
    // A message box adds its button's id as a digit: Yes 6, No 7, Yes 6 make 676. The paged wizard
    // differs: 3 after the last of three pages, 0 when cancelled.
    int exitCode;
};

TEST_F(DriverEndToEnd, AnswersBoxesAsTheScriptSays)
{
    // The answer to an unanswered box follows its buttons: Cancel where there is one, OK for a
    // lone OK, Yes for Yes/No. That scenario therefore exits with 2, 1, 6.
    const Scenario scenarios[] = {
        {"retry then cancel",
         "first press Retry\ndefault press Cancel",
         {Box(MB_RETRYCANCEL | MB_ICONERROR, "one"), Box(MB_RETRYCANCEL | MB_ICONERROR, "two")},
         {"Retry", "Cancel"},
         {1, 2},
         42},
        {"text substring picks the box",
         "# the disk box only\ntext \"disk\" press No\ndefault press Yes",
         {Box(MB_YESNO, "alpha"), Box(MB_YESNO, "no disk"), Box(MB_YESNO, "gamma")},
         {"Yes", "No", "Yes"},
         {3, 2, 3},
         676},
        {"times runs out",
         "match \"again\" press Retry times 2\ndefault press Cancel",
         {Box(MB_RETRYCANCEL, "try again"), Box(MB_RETRYCANCEL, "try again"), Box(MB_RETRYCANCEL, "try again")},
         {"Retry", "Retry", "Cancel"},
         {1, 1, 2},
         442},
        {"numbered box and button by id",
         "box 2 press 5\ndefault press Abort",
         {Box(MB_ABORTRETRYIGNORE, "a"), Box(MB_ABORTRETRYIGNORE, "b")},
         {"Abort", "Ignore"},
         {2, 1},
         35},
        {"russian caption and button text",
         "caption \"Ошибка установки\" press text:\"Нет\"\ndefault press Yes",
         {Box(MB_YESNO, "x"), Caption("Ошибка установки"), Box(MB_YESNO, "y")},
         {"Yes", "No"},
         {2, 1},
         67},
        {"unanswered boxes get the escape answer",
         "",
         {Box(MB_YESNOCANCEL | MB_ICONQUESTION, "which?"), Box(MB_OK, "note"), Box(MB_YESNO, "no cancel")},
         {"Cancel", "OK", "Yes"},
         {0, 0, 0},
         216},
        {"a rule naming a missing button leaves the box unanswered",
         "first press Retry",
         {Box(MB_OKCANCEL, "x")},
         {"Cancel"},
         {0},
         2},
        {"each wizard page is a box of its own",
         "match \"Страница 3\" press text:\"Готово\"\nmatch \"Страница\" press text:\"Далее >\"",
         {"pages:3"},
         {"103", "103", "103"},
         {2, 2, 1},
         3},
        {"cancel on the second page",
         "box 2 press Cancel\ndefault press text:\"Далее >\"",
         {"pages:3"},
         {"103", "Cancel"},
         {2, 1},
         0},
        {"boxes of a process the program started",
         "text \"inner\" press Cancel\ndefault press OK",
         {Box(MB_OK, "outer"), "child:" + Percent(Box(MB_OKCANCEL, "inner"))},
         {"OK", "Cancel"},
         {2, 1},
         12},
    };
    for (const Scenario& s : scenarios) {
        SCOPED_TRACE(s.name);
        DriverResult result = Run(s.script, s.steps);
        SCOPED_TRACE(result.transcriptText);
        EXPECT_EQ(result.exitCode, s.exitCode);
        EXPECT_EQ(result.transcript.exitCode, s.exitCode);
        // Fatal, because the loop below indexes boxes by the expected count. It ends the whole
        // test, so later scenarios do not run.
        ASSERT_EQ(result.transcript.boxes.size(), s.answers.size());
        for (size_t i = 0; i < s.answers.size(); ++i) {
            const TranscriptBox& box = result.transcript.boxes[i];
            EXPECT_EQ(box.number, static_cast<int>(i + 1));
            EXPECT_EQ(box.answer, s.answers[i]) << i;
            EXPECT_EQ(box.rule, s.rules[i]) << i;
            EXPECT_EQ(box.unanswered, s.rules[i] == 0) << i;
        }
        EXPECT_FALSE(result.transcript.timedOut);
        EXPECT_FALSE(result.crashed);
    }
}

// The steps travel as cp1251, but the transcript is compared in UTF-8. The last box has Retry and
// Cancel but no OK, so the default rule cannot apply and the box ends with Cancel.
TEST_F(DriverEndToEnd, RecordsWhatTheBoxShows)
{
    DriverResult result = Run("default press OK",
                              {Caption("Установка продукта"), Box(MB_OKCANCEL | MB_ICONWARNING, "Строка 1\nСтрока 2"),
                               Box(MB_OK, "plain | bar \\ slash"), Box(MB_RETRYCANCEL, "x")});
    SCOPED_TRACE(result.transcriptText);
    ASSERT_EQ(result.transcript.boxes.size(), 3u);
    const TranscriptBox& first = result.transcript.boxes[0];
    EXPECT_EQ(first.caption, "Установка продукта");
    EXPECT_EQ(first.text, "Строка 1\nСтрока 2");
    EXPECT_EQ(DescribeButtons(first), "1:ОК|2:Отмена");
    EXPECT_EQ(first.icon, "warning");
    const TranscriptBox& second = result.transcript.boxes[1];
    EXPECT_EQ(second.text, "plain | bar \\ slash");
    EXPECT_EQ(DescribeButtons(second), "1:ОК");
    EXPECT_EQ(second.icon, "none");
    EXPECT_EQ(DescribeButtons(result.transcript.boxes[2]), "4:Повтор|2:Отмена");
    EXPECT_EQ(result.transcript.boxes[2].answer, "Cancel");
    EXPECT_TRUE(result.transcript.boxes[2].unanswered);
    // The file itself is UTF-8 and escapes line breaks.
    EXPECT_NE(result.transcriptText.find("text: Строка 1\\nСтрока 2\n"), std::string::npos);
}

TEST_F(DriverEndToEnd, RecordsWizardPagesWithTheirButtonStates)
{
    DriverResult result = Run("default press 103", {"pages:2"});
    SCOPED_TRACE(result.transcriptText);
    ASSERT_EQ(result.transcript.boxes.size(), 2u);
    const TranscriptBox& first = result.transcript.boxes[0];
    EXPECT_EQ(first.caption, "Мастер");
    EXPECT_EQ(first.text, "Страница 1 из 2");
    EXPECT_EQ(DescribeButtons(first), "102:< Назад|103:Далее >|2:Отмена");
    ASSERT_EQ(first.buttons.size(), 3u);
    EXPECT_FALSE(first.buttons[0].enabled);
    EXPECT_TRUE(first.buttons[1].enabled);
    const TranscriptBox& second = result.transcript.boxes[1];
    EXPECT_EQ(second.text, "Страница 2 из 2");
    // The last page shows the same button 103 under another label. The default rule goes by id, so
    // one line answers both pages.
    EXPECT_EQ(DescribeButtons(second), "102:< Назад|103:Готово|2:Отмена");
    EXPECT_TRUE(second.buttons[0].enabled);
    EXPECT_EQ(result.exitCode, 2);
}

TEST_F(DriverEndToEnd, NeverPressesADisabledButton)
{
    // Back is disabled on the first page: the rule cannot apply, so the box goes unanswered
    // and gets Cancel, as Escape would.
    DriverResult result = Run("first press 102\ndefault press 103", {"pages:2"});
    SCOPED_TRACE(result.transcriptText);
    ASSERT_EQ(result.transcript.boxes.size(), 1u);
    EXPECT_TRUE(result.transcript.boxes[0].unanswered);
    EXPECT_EQ(result.transcript.boxes[0].answer, "Cancel");
    ASSERT_EQ(result.transcript.notes.size(), 1u);
    EXPECT_NE(result.transcript.notes[0].find("line 1"), std::string::npos);
    EXPECT_EQ(result.exitCode, 0);
}

TEST_F(DriverEndToEnd, NamesTheStandardIcon)
{
    struct {
        unsigned flags;
        const char* icon;
    } const cases[] = {
        {MB_ICONERROR, "error"},         {MB_ICONWARNING, "warning"}, {MB_ICONINFORMATION, "information"},
        {MB_ICONQUESTION, "question"},   {MB_OK, "none"},
    };
    std::vector<std::string> steps;
    for (const auto& c : cases)
        steps.push_back(Box(c.flags, c.icon));
    DriverResult result = Run("default press OK", steps);
    SCOPED_TRACE(result.transcriptText);
    ASSERT_EQ(result.transcript.boxes.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(result.transcript.boxes[i].icon, cases[i].icon) << i;
}

// A plain window is listed in windows, not in boxes, and adds no digit to the exit code. With an
// empty script the message box still gets OK, hence 1.
TEST_F(DriverEndToEnd, RecordsPlainWindowsWithoutAnsweringThem)
{
    DriverResult result = Run("", {"window:" + Percent("Фоновое окно"), Box(MB_OK, "after")});
    SCOPED_TRACE(result.transcriptText);
    ASSERT_EQ(result.transcript.windows.size(), 1u);
    EXPECT_EQ(result.transcript.windows[0].windowClass, "BoxesPlainWindow");
    EXPECT_EQ(result.transcript.windows[0].caption, "Фоновое окно");
    ASSERT_EQ(result.transcript.boxes.size(), 1u);
    EXPECT_EQ(result.exitCode, 1);
}

TEST_F(DriverEndToEnd, PassesTheExitCodeThrough)
{
    // -1073741819 is 0xC0000005 as a signed int, the access violation code. A program that leaves
    // with it through exit: has not crashed, so the value must come through unchanged and not as
    // kDriverCrash.
    for (int code : {0, 1, 6, 1223, -16, -1073741819, 0x7FFFFFFE}) {
        SCOPED_TRACE(code);
        DriverResult result = Run("", {"exit:" + std::to_string(code)});
        EXPECT_EQ(result.exitCode, code);
        EXPECT_EQ(result.transcript.exitCode, code);
        EXPECT_TRUE(result.transcript.boxes.empty());
    }
}

// Only a debugger sees a stack overflow, and 64-bit programs are not debugged (WatchedProgram.h).
const bool kStackOverflowSeen = sizeof(void*) == 4;

TEST_F(DriverEndToEnd, SeesTheProgramCrash)
{
    struct {
        const char* name;
        std::vector<std::string> steps;
        unsigned long code;
        size_t boxes;
    } const cases[] = {
        {"write to memory that is not there", {"crash:write"}, 0xC0000005, 0},
        {"stack overflow", {"crash:stack"}, 0xC00000FD, 0},
        {"after a box and its own handled exceptions", {Box(MB_OK, "before"), "crash:handled", "crash:write"},
         0xC0000005, 1},
    };
    for (const auto& c : cases) {
        // The skip goes by the pointer size of this test program, so it fits boxes.exe when both
        // are built for the same width.
        if (c.code == 0xC00000FD && !kStackOverflowSeen)
            continue;
        SCOPED_TRACE(c.name);
        // GetTickCount wraps around, but the unsigned difference below stays right: 0x100 -
        // 0xFFFFFF00 is 512.
        const DWORD start = GetTickCount();
        DriverResult result = Run("default press OK", c.steps);
        SCOPED_TRACE(result.transcriptText);
        // 10 s is well under Run's 30 s timeout, so a crash that was merely waited out fails here.
        EXPECT_LT(GetTickCount() - start, 10000u);
        EXPECT_EQ(result.exitCode, kDriverCrash);
        EXPECT_EQ(result.transcript.exitCode, kDriverCrash);
        EXPECT_TRUE(result.crashed);
        ASSERT_TRUE(result.transcript.crash.has_value());
        EXPECT_EQ(result.transcript.crash->code, c.code);
        EXPECT_NE(result.transcript.crash->address, 0u);
        // The code that faulted is boxes.exe's own.
        EXPECT_EQ(result.transcript.crash->place.rfind("boxes.exe+0x", 0), 0u);
        EXPECT_EQ(result.crash, testdriver::CrashText(*result.transcript.crash));
        EXPECT_FALSE(result.timedOut);
        EXPECT_EQ(result.transcript.boxes.size(), c.boxes);
        EXPECT_TRUE(result.transcript.notes.empty());
    }
}

TEST_F(DriverEndToEnd, NotesTheCrashOfAProcessTheProgramStarted)
{
    // The program itself goes on and ends well: its exit code stays its own.
    DriverResult result = Run("default press OK", {"child:crash:write", "exit:3"});
    SCOPED_TRACE(result.transcriptText);
    EXPECT_EQ(result.exitCode, 3);
    EXPECT_FALSE(result.crashed);
    ASSERT_EQ(result.transcript.notes.size(), 1u);
    EXPECT_NE(result.transcript.notes[0].find("(boxes.exe) that the program started crashed: 0xC0000005 at 0x"),
              std::string::npos);
}

TEST_F(DriverEndToEnd, ExceptionsTheProgramHandlesAreNoCrash)
{
    DriverResult result = Run("default press OK", {"crash:handled", Box(MB_OK, "after"), "crash:handled"});
    SCOPED_TRACE(result.transcriptText);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.transcript.exitCode, 1);
    EXPECT_FALSE(result.crashed);
    EXPECT_FALSE(result.transcript.crash.has_value());
    // The search covers the whole transcript: a note about a crash would fail it, and so would a
    // line repeating the command line, since the steps contain the word.
    EXPECT_EQ(result.transcriptText.find("crash"), std::string::npos);
    ASSERT_EQ(result.transcript.boxes.size(), 1u);
}

// The step is written by hand because Box would turn the spaces into %20 and leave nothing to
// split. The double space shows whether arguments were joined again with single ones.
TEST_F(DriverEndToEnd, PassesTheChildCommandLineUnchanged)
{
    // One quoted argument with spaces: boxes.exe would reject the pieces of a re-split one.
    DriverResult result = Run("default press OK", {"\"box:0:with  two spaces\""});
    ASSERT_EQ(result.transcript.boxes.size(), 1u);
    EXPECT_EQ(result.transcript.boxes[0].text, "with  two spaces");
    EXPECT_EQ(result.exitCode, 1);
}

TEST_F(DriverEndToEnd, EndsAHangingProgramAtTheTimeout)
{
    // Three ways to outlast the 2 s timeout: boxes.exe itself is busy, the script leaves a box
    // open, or a process that boxes.exe started is busy. leave also holds back the grace answer,
    // which would close the box with OK.
    struct {
        const char* name;
        const char* script;
        std::vector<std::string> steps;
        size_t boxes;
    } const cases[] = {
        {"busy program", "", {"sleep:60000"}, 0},
        {"box left open", "default leave", {Box(MB_OK, "stays")}, 1},
        {"busy grandchild", "", {"child:" + Percent("sleep:60000")}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const DWORD start = GetTickCount();
        DriverResult result = Run(c.script, c.steps, 2);
        SCOPED_TRACE(result.transcriptText);
        EXPECT_LT(GetTickCount() - start, 15000u);
        EXPECT_EQ(result.exitCode, kDriverTimeout);
        EXPECT_TRUE(result.timedOut);
        EXPECT_FALSE(result.crashed);
        EXPECT_TRUE(result.transcript.timedOut);
        EXPECT_EQ(result.transcript.exitCode, kDriverTimeout);
        ASSERT_EQ(result.transcript.boxes.size(), c.boxes);
        if (c.boxes) {
            EXPECT_EQ(result.transcript.boxes[0].answer, "none");
        }
    }
}

TEST_F(DriverEndToEnd, RefusesABadScriptWithoutStartingTheProgram)
{
    // push is no keyword, so the script does not parse. A transcript is written all the same, with
    // the error as its one note, and its empty box list fits a program that was not started.
    DriverResult result = Run("first push OK", {Box(MB_OK, "never")});
    EXPECT_EQ(result.exitCode, kDriverUsageError);
    EXPECT_EQ(result.transcript.exitCode, kDriverUsageError);
    EXPECT_TRUE(result.transcript.boxes.empty());
    ASSERT_EQ(result.transcript.notes.size(), 1u);
    EXPECT_NE(result.transcript.notes[0].find("line 1: expected press or leave"), std::string::npos);
}

}  // namespace
}  // namespace e2e
