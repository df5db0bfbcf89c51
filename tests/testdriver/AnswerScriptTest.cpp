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

TEST(AnswerScript, ReadsControlActionsBeforeThePress)
{
    using Verb = ControlAction::Verb;
    struct Expected {
        Verb verb;
        int id;
        const char* text;
    };
    struct {
        const char* line;
        std::vector<Expected> actions;
        Action action;
        int buttonId;
    } const cases[] = {
        {"caption \"Лицензия\" click 1022 press Next", {{Verb::Click, 1022, ""}}, Action::Press, 12324},
        {"text \"Информация\" type 2047 \"Иван\" type 2046 \"ООО \\\"Север\\\"\" press Next",
         {{Verb::Type, 2047, "Иван"}, {Verb::Type, 2046, "ООО \"Север\""}},
         Action::Press,
         12324},
        {"match \"Финиш\" tick 1028 untick 1029 choose 1027 \"runtime.exe\" press text:\"Готово\"",
         {{Verb::Tick, 1028, ""}, {Verb::Untick, 1029, ""}, {Verb::Choose, 1027, "runtime.exe"}},
         Action::Press,
         0},
        {"first type 1043 \"\" leave times 2", {{Verb::Type, 1043, ""}}, Action::Leave, 0},
        {"default click -1 press Back", {{Verb::Click, -1, ""}}, Action::Press, 12323},
        {"default press Finish", {}, Action::Press, 12325},
        {"default choose 1030 \"Справка\" key 1030 space key 1030 F5 press Next",
         {{Verb::Choose, 1030, "Справка"}, {Verb::Key, 1030, "space"}, {Verb::Key, 1030, "F5"}},
         Action::Press,
         12324},
        {"caption \"Добро\" syscommand 16 leave", {{Verb::SysCommand, 16, ""}}, Action::Leave, 0},
        {"first type 2047 \"x\" syscommand 61536 press OK",
         {{Verb::Type, 2047, "x"}, {Verb::SysCommand, 61536, ""}},
         Action::Press,
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        AnswerScript script = ParseAnswerScript(c.line);
        ASSERT_TRUE(script.errors.empty()) << script.errors[0];
        ASSERT_EQ(script.rules.size(), 1u);
        const AnswerRule& rule = script.rules[0];
        ASSERT_EQ(rule.actions.size(), c.actions.size());
        for (size_t i = 0; i < c.actions.size(); ++i) {
            EXPECT_EQ(rule.actions[i].verb, c.actions[i].verb) << i;
            EXPECT_EQ(rule.actions[i].controlId, c.actions[i].id) << i;
            EXPECT_EQ(rule.actions[i].text, c.actions[i].text) << i;
        }
        EXPECT_EQ(rule.action, c.action);
        if (c.action == Action::Press && c.buttonId) {
            EXPECT_EQ(rule.button.id, c.buttonId);
        }
    }
    EXPECT_EQ(ParseAnswerScript("default tick 5 leave times 2").rules.at(0).times, 2);
}

TEST(AnswerScript, RejectsMalformedControlActions)
{
    const InvalidCase cases[] = {
        {"first type 2047 press Next", "type needs a quoted text"},
        {"first type \"x\" press Next", "type needs a control id"},
        {"first click press OK", "click needs a control id"},
        {"first click 0 press OK", "click needs a control id"},
        {"first tick abc press OK", "tick needs a control id"},
        {"first choose 1027 \"\" press OK", "choose needs a non-empty item"},
        {"first choose 1027 press OK", "choose needs a quoted text"},
        {"first type 2047 \"a\"", "expected press or leave"},
        {"first press OK tick 5", "unexpected 'tick'"},
        {"first key 1030 press OK", "key needs a key name"},
        {"first key 1030 Jump press OK", "key needs a key name"},
        {"first key 1030 \"Space\" press OK", "key needs a key name"},
        {"first key 1030 F13 press OK", "key needs a key name"},
        {"first syscommand leave", "syscommand needs a command number"},
        {"first syscommand -1 leave", "syscommand needs a command number"},
        {"first syscommand 65536 leave", "syscommand needs a command number"},
        {"first syscommand \"16\" leave", "syscommand needs a command number"},
    };
    for (const InvalidCase& c : cases) {
        SCOPED_TRACE(c.line);
        AnswerScript script = ParseAnswerScript(c.line);
        ASSERT_EQ(script.errors.size(), 1u);
        EXPECT_NE(script.errors[0].find(c.why), std::string::npos) << script.errors[0];
        EXPECT_TRUE(script.rules.empty());
    }
}

TEST(AnswerScript, DescribesActionsInItsOwnWords)
{
    using Verb = ControlAction::Verb;
    const ControlAction actions[] = {
        {Verb::Type, 2047, "Иван \"Грозный\"\\n\tx\r"},
        {Verb::Click, 1022, ""},
        {Verb::Tick, 7, ""},
        {Verb::Untick, 8, ""},
        {Verb::Choose, 1027, "a b"},
        {Verb::Key, 1030, "Space"},
        {Verb::SysCommand, 16, ""},
    };
    for (const ControlAction& a : actions) {
        const std::string words = DescribeAction(a);
        SCOPED_TRACE(words);
        // What the transcript says can be run again as a script.
        AnswerScript script = ParseAnswerScript("default " + words + " leave");
        ASSERT_TRUE(script.errors.empty()) << script.errors[0];
        ASSERT_EQ(script.rules.at(0).actions.size(), 1u);
        EXPECT_EQ(script.rules[0].actions[0].verb, a.verb);
        EXPECT_EQ(script.rules[0].actions[0].controlId, a.controlId);
        EXPECT_EQ(script.rules[0].actions[0].text, a.text);
    }
    EXPECT_EQ(DescribeAction({Verb::Type, 1043, "secret"}, true), "type 1043 <hidden>");
    EXPECT_EQ(DescribeAction({Verb::Choose, 1027, "x"}), "choose 1027 \"x\"");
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
