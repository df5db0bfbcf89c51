#include "testdriver/AnswerScript.h"

#include <gtest/gtest.h>

namespace testdriver {
namespace {

using Selector = AnswerRule::Selector;
using Action = AnswerRule::Action;
using Kind = ButtonChoice::Kind;

struct ValidCase {
    const char* line;
    Selector selector;
    int boxNumber;
    const char* substring;
    Action action;
    Kind buttonKind;
    int buttonId;
    const char* buttonText;
    int times;
};

const ValidCase kValid[] = {
    {"first press Cancel", Selector::Box, 1, "", Action::Press, Kind::Id, 2, "", 0},
    {"box 3 press retry", Selector::Box, 3, "", Action::Press, Kind::Id, 4, "", 0},
    {"match \"disk full\" press Retry times 2", Selector::Match, 0, "disk full", Action::Press, Kind::Id, 4, "", 2},
    {"caption \"Установка\" press Yes", Selector::Caption, 0, "Установка", Action::Press, Kind::Id, 6, "", 0},
    {"text \"say \\\"no\\\"\" press No", Selector::Text, 0, "say \"no\"", Action::Press, Kind::Id, 7, "", 0},
    {"text \"a\\nb\" press OK", Selector::Text, 0, "a\nb", Action::Press, Kind::Id, 1, "", 0},
    {"default press 12345", Selector::Default, 0, "", Action::Press, Kind::Id, 12345, "", 0},
    {"  default\tpress Ignore  ", Selector::Default, 0, "", Action::Press, Kind::Id, 5, "", 0},
    {"default press text:\"Далее >\"", Selector::Default, 0, "", Action::Press, Kind::Text, 0, "Далее >", 0},
    {"default press text:Готово times 1", Selector::Default, 0, "", Action::Press, Kind::Text, 0, "Готово", 1},
    {"match \"Копирование\" leave", Selector::Match, 0, "Копирование", Action::Leave, Kind::Id, 0, "", 0},
    {"default press Abort", Selector::Default, 0, "", Action::Press, Kind::Id, 3, "", 0},
};

TEST(AnswerScript, ParsesEveryKindOfRule)
{
    for (const ValidCase& c : kValid) {
        SCOPED_TRACE(c.line);
        AnswerScript script = ParseAnswerScript(c.line);
        ASSERT_TRUE(script.errors.empty()) << script.errors[0];
        ASSERT_EQ(script.rules.size(), 1u);
        const AnswerRule& rule = script.rules[0];
        EXPECT_EQ(rule.selector, c.selector);
        EXPECT_EQ(rule.boxNumber, c.boxNumber);
        EXPECT_EQ(rule.substring, c.substring);
        EXPECT_EQ(rule.action, c.action);
        if (c.action == Action::Press) {
            EXPECT_EQ(rule.button.kind, c.buttonKind);
            EXPECT_EQ(rule.button.id, c.buttonId);
            EXPECT_EQ(rule.button.text, c.buttonText);
        }
        EXPECT_EQ(rule.times, c.times);
        EXPECT_EQ(rule.line, 1);
    }
}

struct InvalidCase {
    const char* line;
    const char* why;
};

const InvalidCase kInvalid[] = {
    {"press OK", "expected first"},
    {"box press OK", "box needs a number"},
    {"box 0 press OK", "box needs a number"},
    {"match disk press OK", "quoted"},
    {"match \"\" press OK", "non-empty"},
    {"match \"open press OK", "unterminated"},
    {"first", "expected press or leave"},
    {"first push OK", "expected press or leave"},
    {"first press", "press needs"},
    {"first press Maybe", "press needs"},
    {"first press \"OK\"", "press needs"},
    {"first press text:", "press needs"},
    {"first press OK times", "times needs"},
    {"first press OK times -1", "times needs"},
    {"first press OK twice", "unexpected 'twice'"},
};

TEST(AnswerScript, RejectsMalformedLinesWithTheReason)
{
    for (const InvalidCase& c : kInvalid) {
        SCOPED_TRACE(c.line);
        AnswerScript script = ParseAnswerScript(std::string("default press OK\n") + c.line);
        ASSERT_EQ(script.errors.size(), 1u);
        EXPECT_EQ(script.errors[0].rfind("line 2: ", 0), 0u) << script.errors[0];
        EXPECT_NE(script.errors[0].find(c.why), std::string::npos) << script.errors[0];
        EXPECT_EQ(script.rules.size(), 1u);
    }
}

TEST(AnswerScript, SkipsCommentsBlankLinesAndByteOrderMark)
{
    AnswerScript script = ParseAnswerScript("\xEF\xBB\xBF# answers\r\n\r\n  # indented comment\nfirst press OK\r\n\ndefault press Cancel");
    ASSERT_TRUE(script.errors.empty());
    ASSERT_EQ(script.rules.size(), 2u);
    EXPECT_EQ(script.rules[0].line, 4);
    EXPECT_EQ(script.rules[1].line, 6);
    EXPECT_EQ(script.rules[1].button.id, 2);
}

}  // namespace
}  // namespace testdriver
