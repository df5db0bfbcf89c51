/*
 * Checks how setup's questions get their answers: from the default button, a message box or system
 * dialog, a logging wrapper, the run-wide prompt, or the unattended prompt with its retry limit.
 * Question() builds the values that the prompts are asked, and ScriptedPrompt plays the user with
 * a fixed list of answers, so that what passes through the wrapper and the run-wide prompt is
 * known. The run-wide prompt is global state, so the tests that set it leave it at null. The
 * closing tests go from a command line through the parser to the unattended option and the
 * complaint about it.
 */
#include "app/CommandLine.h"
#include "app/MessageBoxPrompt.h"
#include "app/UnattendedPrompt.h"
#include "base/LoggedPrompt.h"
#include "base/Prompt.h"
#include "base/SetupLog.h"
#include "e2esupport/ScratchFolder.h"
#include "e2esupport/TextFiles.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

namespace {

// With defaultAnswer 0 no default is named, and DefaultAnswer falls back to the first button. The
// system dialog callback is not set here; tests that need one add it to the returned question.
PromptQuestion Question(const std::string& text, UINT buttons, int defaultAnswer = 0, UINT icon = 0)
{
    PromptQuestion question;
    question.strText = text;
    question.nButtons = buttons;
    question.nDefault = defaultAnswer;
    question.nIcon = icon;
    return question;
}

// Answers from a list and keeps the questions.
class ScriptedPrompt final : public Prompt {
public:
    explicit ScriptedPrompt(std::vector<int> answers, DWORD error = 0) : m_answers(std::move(answers)), m_error(error) {}
    int Ask(const PromptQuestion& question) override
    {
        // Storing the question first makes the count minus one the index of its answer: the first
        // question reads index 0. A question beyond the end of the script makes at() throw, which
        // fails the test.
        asked.push_back(question.strText);
        int answer = m_answers.at(asked.size() - 1);
        // An answer of 0 means the question could not be put. The error code is set last, right
        // before the return, so that the caller can still read it with GetLastError.
        if (answer == 0)
            SetLastError(m_error);
        return answer;
    }
    std::vector<std::string> asked;

private:
    std::vector<int> m_answers;
    DWORD m_error;
};

struct DefaultCase {
    UINT buttons;
    int defaultAnswer;
    int expected;
};

class DefaultAnswerTest : public ::testing::TestWithParam<DefaultCase> {};

TEST_P(DefaultAnswerTest, IsTheNamedButtonElseTheFirst)
{
    const DefaultCase& c = GetParam();
    EXPECT_EQ(DefaultAnswer(Question("q", c.buttons, c.defaultAnswer)), c.expected);
}

// MB_OK with IDCANCEL gives IDOK because that box has no Cancel button, while MB_OKCANCEL with
// IDCANCEL keeps IDCANCEL.
INSTANTIATE_TEST_SUITE_P(
    Buttons, DefaultAnswerTest,
    ::testing::Values(DefaultCase{MB_OK, 0, IDOK}, DefaultCase{MB_OK, IDCANCEL, IDOK},
                      DefaultCase{MB_OKCANCEL, 0, IDOK}, DefaultCase{MB_OKCANCEL, IDCANCEL, IDCANCEL},
                      DefaultCase{MB_YESNO, 0, IDYES}, DefaultCase{MB_YESNO, IDNO, IDNO},
                      // A default the box does not have counts as none.
                      DefaultCase{MB_YESNO, IDOK, IDYES}, DefaultCase{MB_YESNOCANCEL, IDCANCEL, IDCANCEL},
                      DefaultCase{MB_RETRYCANCEL, 0, IDRETRY}, DefaultCase{MB_RETRYCANCEL, IDCANCEL, IDCANCEL},
                      DefaultCase{MB_ABORTRETRYIGNORE, 0, IDABORT},
                      DefaultCase{MB_ABORTRETRYIGNORE, IDIGNORE, IDIGNORE},
                      // Icon bits given with the buttons change nothing.
                      DefaultCase{MB_YESNO | MB_ICONQUESTION, IDNO, IDNO}));

struct FlagsCase {
    UINT buttons;
    int defaultAnswer;
    UINT icon;
    UINT expected;
};

class MessageBoxFlagsTest : public ::testing::TestWithParam<FlagsCase> {};

TEST_P(MessageBoxFlagsTest, PutTheDefaultOnItsButton)
{
    const FlagsCase& c = GetParam();
    EXPECT_EQ(MessageBoxFlags(Question("q", c.buttons, c.defaultAnswer, c.icon)), c.expected);
}

// The default's position among the buttons picks the MB_DEFBUTTON bits. For MB_YESNOCANCEL with
// IDCANCEL the button is the third, so 0x3, the icon's 0x20 and 0x200 make 0x223. MB_DEFBUTTON1 is
// 0, so a default on the first button adds no bits.
INSTANTIATE_TEST_SUITE_P(
    Boxes, MessageBoxFlagsTest,
    ::testing::Values(FlagsCase{MB_OK, 0, MB_ICONERROR, MB_OK | MB_ICONERROR | MB_DEFBUTTON1},
                      FlagsCase{MB_YESNO, IDNO, 0, MB_YESNO | MB_DEFBUTTON2},
                      FlagsCase{MB_YESNOCANCEL, IDCANCEL, MB_ICONQUESTION, MB_YESNOCANCEL | MB_ICONQUESTION | MB_DEFBUTTON3},
                      FlagsCase{MB_RETRYCANCEL, 0, MB_ICONWARNING, MB_RETRYCANCEL | MB_ICONWARNING | MB_DEFBUTTON1},
                      FlagsCase{MB_ABORTRETRYIGNORE, IDRETRY, 0, MB_ABORTRETRYIGNORE | MB_DEFBUTTON2}));

TEST(LoggedPromptTest, WritesEachAnswerWithItsButtonName)
{
    e2e::ScratchFolder dir("lp");
    SetupLog log;
    ASSERT_TRUE(log.Open(dir.PathOf("a.log").c_str(), false));
    // The questions below are OK boxes whatever the scripted answer is, so the logged name must
    // come from the answer and not from the question's buttons. The last answer, 10, has no name
    // in the log and is written as a number.
    ScriptedPrompt inner({IDOK, IDCANCEL, IDYES, IDNO, IDRETRY, IDABORT, IDIGNORE, 10});
    LoggedPrompt logged(inner, log);
    const char* texts[] = {"ok?", "cancel?", "yes?", "no?", "retry?", "abort?", "ignore?", "try again?"};
    for (const char* text : texts)
        logged.Ask(Question(text, MB_OK));
    log.Close();
    EXPECT_EQ(inner.asked, std::vector<std::string>(std::begin(texts), std::end(texts)));
    EXPECT_EQ(e2e::ReadFileBytes(dir.PathOf("a.log")),
              "Answered OK to: ok?\r\nAnswered Cancel to: cancel?\r\nAnswered Yes to: yes?\r\n"
              "Answered No to: no?\r\nAnswered Retry to: retry?\r\nAnswered Abort to: abort?\r\n"
              "Answered Ignore to: ignore?\r\nAnswered 10 to: try again?\r\n");
}

TEST(LoggedPromptTest, GivesTheInnerAnswerAndKeepsTheTextsLines)
{
    e2e::ScratchFolder dir("lp");
    SetupLog log;
    ASSERT_TRUE(log.Open(dir.PathOf("a.log").c_str(), false));
    // One level of indent puts two spaces before the text, and the expected bytes show them before
    // the second line as well.
    log.Indent(SetupLog::Direction::In);
    ScriptedPrompt inner({IDNO});
    LoggedPrompt logged(inner, log);
    // The line feed inside the question becomes a carriage return and line feed in the log, while
    // the space in front of it stays.
    EXPECT_EQ(logged.Ask(Question("Внимание: файлы \nудалить?", MB_YESNO)), IDNO);
    log.Close();
    EXPECT_EQ(e2e::ReadFileBytes(dir.PathOf("a.log")), "  Answered No to: Внимание: файлы \r\n  удалить?\r\n");
}

TEST(LoggedPromptTest, AQuestionThatCouldNotBePutIsLoggedWithItsError)
{
    e2e::ScratchFolder dir("lp");
    SetupLog log;
    ASSERT_TRUE(log.Open(dir.PathOf("a.log").c_str(), false));
    ScriptedPrompt inner({0}, ERROR_NOT_ENOUGH_MEMORY);
    LoggedPrompt logged(inner, log);
    EXPECT_EQ(logged.Ask(Question("Insert disk", MB_OKCANCEL)), 0);
    // The wrapper writes its log line after the inner prompt has failed, so it has to hand on the
    // inner error code. Reading it directly after Ask matters, since later Windows calls may
    // replace it.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
    log.Close();
    EXPECT_EQ(e2e::ReadFileBytes(dir.PathOf("a.log")), "Can't ask (error 8): Insert disk\r\n");
}

TEST(RunPromptTest, WithoutAPromptEveryQuestionGetsItsDefaultUnseen)
{
    // Clears whatever prompt may have been installed before, as the setting outlives a single
    // test.
    SetRunPrompt(nullptr);
    bool shown = false;
    PromptQuestion restart = Question("restart?", MB_YESNO, IDNO);
    // The dialog would answer IDYES and the default is IDNO, so the result alone tells which of
    // them was used.
    restart.showSystemDialog = [&shown] {
        shown = true;
        return IDYES;
    };
    EXPECT_EQ(RunPrompt().Ask(restart), IDNO);
    EXPECT_FALSE(shown);
    EXPECT_EQ(AskRun("files left?", MB_YESNO, 0, IDNO, 147), IDNO);
    EXPECT_EQ(AskRun("another setup", MB_RETRYCANCEL), IDRETRY);
}

TEST(RunPromptTest, TheInstalledPromptAnswersUntilNullPutsTheDefaultBack)
{
    ScriptedPrompt scripted({IDCANCEL});
    // The prompt is a local object, so it must be taken out again before this test ends. EXPECT
    // rather than ASSERT in between lets the run reach that reset even when the check fails.
    SetRunPrompt(&scripted);
    EXPECT_EQ(AskRun("q", MB_OKCANCEL), IDCANCEL);
    SetRunPrompt(nullptr);
    EXPECT_EQ(AskRun("q", MB_OKCANCEL), IDOK);
    EXPECT_EQ(scripted.asked.size(), 1u);
}

TEST(MessageBoxPromptTest, ASystemDialogAsksInsteadOfABox)
{
    MessageBoxPrompt boxes;
    int calls = 0;
    // Default and dialog differ on purpose: IDOK can only have come from the callback. A real
    // message box here would hold up the test run until somebody closed it.
    PromptQuestion disk = Question("Insert disk", MB_OKCANCEL, IDCANCEL);
    disk.showSystemDialog = [&calls] {
        ++calls;
        return IDOK;
    };
    EXPECT_EQ(boxes.Ask(disk), IDOK);
    EXPECT_EQ(calls, 1);
}

TEST(UnattendedPromptTest, AnswersDefaultsUnseen)
{
    // The arguments are the pause in milliseconds before a repeated Retry and the number of
    // Retries given before giving up.
    UnattendedPrompt unattended(0, 3);
    bool shown = false;
    PromptQuestion disk = Question("Insert disk", MB_OKCANCEL, IDCANCEL);
    disk.showSystemDialog = [&shown] {
        shown = true;
        return IDOK;
    };
    EXPECT_EQ(unattended.Ask(disk), IDCANCEL);
    EXPECT_FALSE(shown);
    EXPECT_EQ(unattended.Ask(Question("left?", MB_YESNO, IDNO)), IDNO);
    EXPECT_EQ(unattended.Ask(Question("done", MB_OK, 0, MB_ICONINFORMATION)), IDOK);
}

struct RetryCase {
    const char* name;
    std::vector<const char*> questions; // each asked with Retry as its default, "" for an OK box between
    std::vector<int> answers;
    UINT buttons;
};

class UnattendedRetryTest : public ::testing::TestWithParam<RetryCase> {};

TEST_P(UnattendedRetryTest, AQuestionThatKeepsComingBackIsGivenUpOnAtTheLimit)
{
    const RetryCase& c = GetParam();
    UnattendedPrompt unattended(0, 3);
    std::vector<int> answers;
    // An empty text stands for a plain OK box, which breaks the row of retry questions.
    for (const char* text : c.questions)
        answers.push_back(*text ? unattended.Ask(Question(text, c.buttons, IDRETRY)) : unattended.Ask(Question("ok", MB_OK)));
    EXPECT_EQ(answers, c.answers);
}

// With a limit of 3, the fourth "busy" in a row gets the way out: Cancel, or Abort where the box
// has no Cancel. In "box between" two Retries are followed by an OK box, which starts the count
// anew, so three more Retries come before Cancel.
INSTANTIATE_TEST_SUITE_P(
    Loops, UnattendedRetryTest,
    ::testing::Values(
        RetryCase{"limit", {"busy", "busy", "busy", "busy"}, {IDRETRY, IDRETRY, IDRETRY, IDCANCEL}, MB_RETRYCANCEL},
        // After giving up the count starts again.
        RetryCase{"again", {"busy", "busy", "busy", "busy", "busy"}, {IDRETRY, IDRETRY, IDRETRY, IDCANCEL, IDRETRY},
                  MB_RETRYCANCEL},
        // Another question in between: each loop has its own count.
        RetryCase{"other", {"busy", "busy", "locked", "busy", "busy", "busy"},
                  {IDRETRY, IDRETRY, IDRETRY, IDRETRY, IDRETRY, IDRETRY}, MB_RETRYCANCEL},
        RetryCase{"box between", {"busy", "busy", "", "busy", "busy", "busy", "busy"},
                  {IDRETRY, IDRETRY, IDOK, IDRETRY, IDRETRY, IDRETRY, IDCANCEL}, MB_RETRYCANCEL},
        RetryCase{"abort", {"busy", "busy", "busy", "busy"}, {IDRETRY, IDRETRY, IDRETRY, IDABORT}, MB_ABORTRETRYIGNORE}),
    [](const ::testing::TestParamInfo<RetryCase>& info) {
        // GoogleTest does not accept spaces in parameter names, so "box between" becomes
        // "box_between".
        std::string name = info.param.name;
        for (char& ch : name)
            if (ch == ' ')
                ch = '_';
        return name;
    });

TEST(UnattendedPromptTest, ARetryThatComesBackWaitsFirst)
{
    // The limit of 10 is out of reach for three questions, so just the 60 ms pause shows in the
    // times.
    UnattendedPrompt unattended(60, 10);
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(unattended.Ask(Question("busy", MB_RETRYCANCEL)), IDRETRY);
    auto first = std::chrono::steady_clock::now();
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(first - start).count(), 50) << "the first Retry is at once";
    EXPECT_EQ(unattended.Ask(Question("busy", MB_RETRYCANCEL)), IDRETRY);
    EXPECT_EQ(unattended.Ask(Question("busy", MB_RETRYCANCEL)), IDRETRY);
    auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - first);
    // Two repeated questions wait 60 ms each, 120 ms together; the bound of 110 leaves 10 ms for
    // timer rounding.
    EXPECT_GE(waited.count(), 110);
}

// 60 Retries with a pause of 1000 ms come to about a minute. The other tests pass their own small
// numbers to stay fast.
TEST(UnattendedPromptTest, TheRealLimitIsAMinuteOfRetries)
{
    EXPECT_EQ(UnattendedPrompt::kPauseMs, 1000u);
    EXPECT_EQ(UnattendedPrompt::kRetries, 60);
}

struct OptionCase {
    const char* line;
    bool unattended;
    bool problem;
};

class UnattendedOptionTest : public ::testing::TestWithParam<OptionCase> {};

// Parsing and judging are separate steps: "setup -q" still sets bUnattended, and
// CommandLineProblem then reports that silent mode is absent.
TEST_P(UnattendedOptionTest, NeedsSilentMode)
{
    const OptionCase& c = GetParam();
    CommandLineOptions o = ParseCommandLineOptions(TokenizeCommandLine(c.line));
    EXPECT_EQ(o.bUnattended, c.unattended);
    EXPECT_EQ(!CommandLineProblem(o).empty(), c.problem) << CommandLineProblem(o);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, UnattendedOptionTest,
    ::testing::Values(OptionCase{"setup -q -a s.ini", true, false}, OptionCase{"setup /a s.ini /q", true, false},
                      OptionCase{"setup -q", true, true},
                      // -a last has no file: ignored, so -q has no silent run.
                      OptionCase{"setup -q -a", true, true}, OptionCase{"setup -w -q -u", true, true},
                      // Letters are lower case only.
                      OptionCase{"setup -Q -a s.ini", false, false}, OptionCase{"setup -a s.ini", false, false},
                      OptionCase{"setup", false, false},
                      // -l takes the next token whatever it is.
                      OptionCase{"setup -a s.ini -l -q", false, false}));

// Searching for the three lines as one string fixes their order and spacing, not just their
// presence.
TEST(UnattendedOptionTest, UsageTextHasItsLineAfterSilentMode)
{
    std::string usage = kUsageText;
    EXPECT_NE(usage.find("    -a <file>      \t: Silent mode. <file> - instructions file\n"
                         "    -q             \t: With -a: don't show messages, answer each by its default button\n"
                         "    -w             \t: Don't show background window\n"),
              std::string::npos)
        << usage;
}

} // namespace
