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

// One script line: which boxes it applies to, what to do with them and how often.
struct AnswerRule {
    enum class Selector { Box, Match, Caption, Text, Default };
    enum class Action { Press, Leave };

    Selector selector = Selector::Default;
    int boxNumber = 0;        // Selector::Box
    std::string substring;    // Match, Caption, Text (UTF-8)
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
//   <selector> <action> [times N]
//   selector: first | box N | match "S" | caption "S" | text "S" | default
//   action:   press <button> | leave
//   button:   OK Cancel Abort Retry Ignore Yes No Close Help TryAgain Continue | <id> | text:"<caption>"
AnswerScript ParseAnswerScript(const std::string& text);

}  // namespace testdriver
