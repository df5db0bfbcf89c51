#include "AnswerPicker.h"

#include <windows.h>

namespace testdriver {

AnswerPicker::AnswerPicker(std::vector<AnswerRule> rules) : m_rules(std::move(rules)), m_used(m_rules.size(), 0) {}

const AnswerRule* AnswerPicker::Pick(int boxNumber, const std::string& caption, const std::string& text)
{
    for (size_t i = 0; i < m_rules.size(); ++i) {
        const AnswerRule& rule = m_rules[i];
        if (rule.times != 0 && m_used[i] >= rule.times)
            continue;
        if (!RuleApplies(rule, boxNumber, caption, text))
            continue;
        ++m_used[i];
        return &rule;
    }
    return nullptr;
}

bool RuleApplies(const AnswerRule& rule, int boxNumber, const std::string& caption, const std::string& text)
{
    switch (rule.selector) {
    case AnswerRule::Selector::Box:
        return rule.boxNumber == boxNumber;
    case AnswerRule::Selector::Match:
        return caption.find(rule.substring) != std::string::npos || text.find(rule.substring) != std::string::npos;
    case AnswerRule::Selector::Caption:
        return caption.find(rule.substring) != std::string::npos;
    case AnswerRule::Selector::Text:
        return text.find(rule.substring) != std::string::npos;
    case AnswerRule::Selector::Default:
        return true;
    }
    return false;
}

std::optional<int> FindButton(const ButtonChoice& choice, const std::vector<DialogButton>& buttons)
{
    for (const DialogButton& b : buttons) {
        if (!b.enabled)
            continue;
        if (choice.kind == ButtonChoice::Kind::Id ? b.id == choice.id : b.text == choice.text)
            return b.id;
    }
    return std::nullopt;
}

std::optional<int> FallbackButton(const std::vector<DialogButton>& all, int defaultId)
{
    std::vector<DialogButton> buttons;
    for (const DialogButton& b : all)
        if (b.enabled)
            buttons.push_back(b);
    if (buttons.empty())
        return std::nullopt;
    for (const DialogButton& b : buttons)
        if (b.id == IDCANCEL)
            return b.id;
    if (buttons.size() == 1)
        return buttons[0].id;
    for (const DialogButton& b : buttons)
        if (b.id == defaultId)
            return b.id;
    return buttons[0].id;
}

}  // namespace testdriver
