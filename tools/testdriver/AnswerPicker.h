#pragma once
#include "AnswerScript.h"

#include <optional>
#include <string>
#include <vector>

namespace testdriver {

struct DialogButton {
    int id = 0;
    std::string text;  // as the user sees it: UTF-8, mnemonic '&' removed
    bool enabled = true;
};

// Chooses the rule for each box in script order and counts down the rules' uses.
class AnswerPicker {
public:
    explicit AnswerPicker(std::vector<AnswerRule> rules);

    // The first rule that applies to box number `boxNumber` and still has uses left; it is used up once.
    const AnswerRule* Pick(int boxNumber, const std::string& caption, const std::string& text);

private:
    std::vector<AnswerRule> m_rules;
    std::vector<int> m_used;
};

bool RuleApplies(const AnswerRule& rule, int boxNumber, const std::string& caption, const std::string& text);

// The id of the box's button that `choice` names, if the box has it and it can be pressed.
std::optional<int> FindButton(const ButtonChoice& choice, const std::vector<DialogButton>& buttons);

// The button an unanswered box gets, as Escape would: Cancel if present, else the only button,
// else the default button, else the first; disabled buttons do not count.
std::optional<int> FallbackButton(const std::vector<DialogButton>& buttons, int defaultId);

}  // namespace testdriver
