#pragma once
#include <string>
#include <vector>

namespace testdriver {

// Which button a rule presses: a command id (from a standard name or a number) or a caption.
struct ButtonChoice {
    enum class Kind { Id, Text };
    Kind kind = Kind::Id;
    int id = 0;
    std::string text;
};

// What a rule does to one control of the box before it presses or leaves it.
struct ControlAction {
    enum class Verb { Type, Click, Tick, Untick, Choose, Key, SysCommand };
    Verb verb = Verb::Click;
    int controlId = 0; // SysCommand: the command number
    std::string text; // Type: the new text; Choose: the item (UTF-8); Key: the key's name
};

// One script line: which boxes it applies to, what to do with them and how often.
struct AnswerRule {
    enum class Selector { Box, Match, Caption, Text, Default };
    enum class Action { Press, Leave };

    Selector selector = Selector::Default;
    int boxNumber = 0;        // Selector::Box
    std::string substring;    // Match, Caption, Text (UTF-8)
    std::vector<ControlAction> actions; // done in order before the press (or the leave)
    Action action = Action::Press;
    ButtonChoice button;      // Action::Press
    int times = 0;            // 0: as often as it matches
    int line = 0;             // line of the script, 1-based
};

struct AnswerScript {
    std::vector<AnswerRule> rules;
    std::vector<std::string> errors;  // "line N: why"; a script with errors is not run
};

// Script syntax, one rule a line, '#' starts a comment line:
//   <selector> [<control action>...] <action> [times N]
//   selector: first | box N | match "S" | caption "S" | text "S" | default
//   control action: type ID "S" | click ID | tick ID | untick ID | choose ID "item" | key ID <key> |
//                   syscommand N
//   key:      Space Enter Escape Tab Backspace Up Down Left Right Home End PageUp PageDown Insert Delete F1..F12
//   action:   press <button> | leave
//   button:   OK Cancel Abort Retry Ignore Yes No Close Help TryAgain Continue Back Next Finish | <id> |
//             text:"<caption>"
AnswerScript ParseAnswerScript(const std::string& text);

// The action as a script writes it: type 2047 "Иван"; the text of `hiddenText` as <hidden>.
std::string DescribeAction(const ControlAction& action, bool hiddenText = false);
// Quotes a text for a script or a transcript: "...", with \" \\ \n \r \t.
std::string QuoteText(const std::string& text);

}  // namespace testdriver
