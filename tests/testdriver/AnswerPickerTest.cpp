#include "testdriver/AnswerPicker.h"

#include <gtest/gtest.h>

#include <windows.h>

namespace testdriver {
namespace {

struct Box {
    const char* caption;
    const char* text;
    int expectedLine;  // 0: no rule
};

struct PickCase {
    const char* name;
    const char* script;
    std::vector<Box> boxes;
};

const PickCase kCases[] = {
    {"first box only", "first press Cancel", {{"A", "x", 1}, {"A", "x", 0}}},
    {"numbered box", "box 2 press OK\ndefault press Cancel", {{"A", "x", 2}, {"A", "x", 1}, {"A", "x", 2}}},
    {"rules in order",
     "match \"disk\" press Retry\ndefault press OK",
     {{"Ошибка", "no disk here", 1}, {"Ошибка", "other", 2}}},
    {"times runs out",
     "text \"retry\" press Retry times 2\ndefault press Cancel",
     {{"A", "please retry", 1}, {"A", "please retry", 1}, {"A", "please retry", 2}}},
    {"caption is not text", "caption \"Setup\" press OK", {{"Other", "Setup failed", 0}, {"My Setup", "x", 1}}},
    {"text is not caption", "text \"Setup\" press OK", {{"Setup", "failed", 0}, {"x", "Setup failed", 1}}},
    {"match sees both", "match \"Setup\" press OK", {{"Setup", "x", 1}, {"x", "in Setup", 1}, {"x", "y", 0}}},
    {"cyrillic substring", "match \"Повторить\" press Retry", {{"Установка", "Повторить попытку?", 1}}},
    {"case matters", "match \"disk\" press OK", {{"A", "DISK", 0}}},
    {"leave counts as a use", "text \"wait\" leave times 1\ndefault press OK", {{"A", "wait", 1}, {"A", "wait", 2}}},
};

TEST(AnswerPicker, ChoosesTheFirstApplicableRuleWithUsesLeft)
{
    for (const PickCase& c : kCases) {
        SCOPED_TRACE(c.name);
        AnswerScript script = ParseAnswerScript(c.script);
        ASSERT_TRUE(script.errors.empty());
        AnswerPicker picker(script.rules);
        int number = 0;
        for (const Box& box : c.boxes) {
            SCOPED_TRACE(++number);
            const AnswerRule* rule = picker.Pick(number, box.caption, box.text);
            EXPECT_EQ(rule ? rule->line : 0, box.expectedLine);
        }
    }
}

const std::vector<DialogButton> kRetryCancel = {{IDRETRY, "Повтор"}, {IDCANCEL, "Отмена"}};
const std::vector<DialogButton> kYesNo = {{IDYES, "Да"}, {IDNO, "Нет"}};
const std::vector<DialogButton> kOk = {{IDOK, "ОК"}};
const std::vector<DialogButton> kWizard = {{12323, "< Назад"}, {12324, "Далее >"}, {IDCANCEL, "Отмена"}};
const std::vector<DialogButton> kFirstPage = {{12323, "< Назад", false}, {12324, "Далее >"}, {IDCANCEL, "Отмена", false}};

ButtonChoice Id(int id) { return {ButtonChoice::Kind::Id, id, ""}; }
ButtonChoice Text(const char* text) { return {ButtonChoice::Kind::Text, 0, text}; }

TEST(AnswerPicker, FindsOnlyButtonsTheBoxHas)
{
    struct {
        ButtonChoice choice;
        const std::vector<DialogButton>* buttons;
        std::optional<int> expected;
    } const cases[] = {
        {Id(IDRETRY), &kRetryCancel, IDRETRY},
        {Id(IDOK), &kRetryCancel, std::nullopt},
        {Id(IDNO), &kYesNo, IDNO},
        {Text("Отмена"), &kRetryCancel, IDCANCEL},
        {Text("Далее >"), &kWizard, 12324},
        {Text("Далее"), &kWizard, std::nullopt},
        {Id(12323), &kWizard, 12323},
        {Id(12323), &kFirstPage, std::nullopt},
        {Text("< Назад"), &kFirstPage, std::nullopt},
        {Text("Далее >"), &kFirstPage, 12324},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.choice.kind == ButtonChoice::Kind::Id ? std::to_string(c.choice.id) : c.choice.text);
        EXPECT_EQ(FindButton(c.choice, *c.buttons), c.expected);
    }
}

TEST(AnswerPicker, FallsBackAsEscapeWould)
{
    struct {
        const char* name;
        std::vector<DialogButton> buttons;
        int defaultId;
        std::optional<int> expected;
    } const cases[] = {
        {"cancel wins", kRetryCancel, IDRETRY, IDCANCEL},
        {"only button", kOk, IDOK, IDOK},
        {"default without cancel", kYesNo, IDNO, IDNO},
        {"first without default", kYesNo, 0, IDYES},
        {"no buttons", {}, 0, std::nullopt},
        {"disabled cancel does not count", kFirstPage, 0, 12324},
        {"disabled default does not count", {{IDYES, "Да"}, {IDNO, "Нет", false}, {IDRETRY, "Повтор"}}, IDNO, IDYES},
        {"nothing enabled", {{IDOK, "ОК", false}}, IDOK, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FallbackButton(c.buttons, c.defaultId), c.expected);
    }
}

}  // namespace
}  // namespace testdriver
