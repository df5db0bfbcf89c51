#include "AnswerScript.h"

#include "ButtonNames.h"

#include <cstdlib>

namespace testdriver {
namespace {

struct Token {
    std::string text;
    bool quoted = false;
};

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// Splits a line into words; a quoted part ("...", with \" \\ \n) may contain spaces.
bool Tokenize(const std::string& line, std::vector<Token>& tokens, std::string& error)
{
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && IsSpace(line[i]))
            ++i;
        if (i == line.size())
            break;
        Token token;
        while (i < line.size() && !IsSpace(line[i])) {
            if (line[i] != '"') {
                token.text += line[i++];
                continue;
            }
            token.quoted = true;
            ++i;
            bool closed = false;
            while (i < line.size()) {
                char c = line[i++];
                if (c == '"') {
                    closed = true;
                    break;
                }
                if (c == '\\' && i < line.size()) {
                    char e = line[i++];
                    token.text += e == 'n' ? '\n' : e == 't' ? '\t' : e == 'r' ? '\r' : e;
                } else {
                    token.text += c;
                }
            }
            if (!closed) {
                error = "unterminated quoted text";
                return false;
            }
        }
        tokens.push_back(token);
    }
    return true;
}

bool ParsePositive(const std::string& s, int& value)
{
    if (s.empty() || s.size() > 9)
        return false;
    for (char c : s)
        if (c < '0' || c > '9')
            return false;
    value = std::atoi(s.c_str());
    return value > 0;
}

// Dialog templates give unnamed controls -1; a script may name them so.
bool ParseControlId(const std::string& s, int& id)
{
    if (s == "-1") {
        id = -1;
        return true;
    }
    return ParsePositive(s, id);
}

bool ParseButton(const Token& token, ButtonChoice& button)
{
    const std::string prefix = "text:";
    if (token.text.compare(0, prefix.size(), prefix) == 0) {
        button.kind = ButtonChoice::Kind::Text;
        button.text = token.text.substr(prefix.size());
        return !button.text.empty();
    }
    if (token.quoted)
        return false;
    button.kind = ButtonChoice::Kind::Id;
    if (std::optional<int> id = StandardButtonId(token.text)) {
        button.id = *id;
        return true;
    }
    return ParsePositive(token.text, button.id);
}

// Parses one non-empty, non-comment line; returns an error text or "".
std::string ParseRule(const std::vector<Token>& t, AnswerRule& rule)
{
    size_t i = 0;
    auto word = [&](const char* w) { return i < t.size() && !t[i].quoted && t[i].text == w; };

    if (word("first")) {
        rule.selector = AnswerRule::Selector::Box;
        rule.boxNumber = 1;
        ++i;
    } else if (word("box")) {
        rule.selector = AnswerRule::Selector::Box;
        if (++i >= t.size() || !ParsePositive(t[i].text, rule.boxNumber))
            return "box needs a number from 1";
        ++i;
    } else if (word("match") || word("caption") || word("text")) {
        const std::string kind = t[i].text;
        rule.selector = kind == "match" ? AnswerRule::Selector::Match
                        : kind == "caption" ? AnswerRule::Selector::Caption
                                            : AnswerRule::Selector::Text;
        if (++i >= t.size() || !t[i].quoted || t[i].text.empty())
            return kind + " needs a non-empty quoted text";
        rule.substring = t[i].text;
        ++i;
    } else if (word("default")) {
        rule.selector = AnswerRule::Selector::Default;
        ++i;
    } else {
        return "expected first, box, match, caption, text or default";
    }

    while (i < t.size() && !t[i].quoted) {
        const std::string verb = t[i].text;
        ControlAction action;
        if (verb == "type")
            action.verb = ControlAction::Verb::Type;
        else if (verb == "click")
            action.verb = ControlAction::Verb::Click;
        else if (verb == "tick")
            action.verb = ControlAction::Verb::Tick;
        else if (verb == "untick")
            action.verb = ControlAction::Verb::Untick;
        else if (verb == "choose")
            action.verb = ControlAction::Verb::Choose;
        else if (verb == "key")
            action.verb = ControlAction::Verb::Key;
        else if (verb == "syscommand")
            action.verb = ControlAction::Verb::SysCommand;
        else
            break;
        if (action.verb == ControlAction::Verb::SysCommand) {
            // A system menu command is a number of 16 bits, not a control.
            if (++i >= t.size() || t[i].quoted || !ParsePositive(t[i].text, action.controlId) ||
                action.controlId > 0xFFFF)
                return "syscommand needs a command number from 1 to 65535";
            ++i;
            rule.actions.push_back(action);
            continue;
        }
        if (++i >= t.size() || t[i].quoted || !ParseControlId(t[i].text, action.controlId))
            return verb + " needs a control id";
        ++i;
        if (action.verb == ControlAction::Verb::Type || action.verb == ControlAction::Verb::Choose) {
            if (i >= t.size() || !t[i].quoted)
                return verb + " needs a quoted text after the control id";
            action.text = t[i++].text;
            if (action.verb == ControlAction::Verb::Choose && action.text.empty())
                return "choose needs a non-empty item text";
        }
        if (action.verb == ControlAction::Verb::Key) {
            if (i >= t.size() || t[i].quoted || !KeyByName(t[i].text))
                return "key needs a key name after the control id (Space, Enter, Up, ...)";
            action.text = t[i++].text;
        }
        rule.actions.push_back(action);
    }

    if (word("press")) {
        rule.action = AnswerRule::Action::Press;
        if (++i >= t.size() || !ParseButton(t[i], rule.button))
            return "press needs a button name, a number or text:\"...\"";
        ++i;
    } else if (word("leave")) {
        rule.action = AnswerRule::Action::Leave;
        ++i;
    } else {
        return "expected press or leave";
    }

    if (word("times")) {
        if (++i >= t.size() || !ParsePositive(t[i].text, rule.times))
            return "times needs a number from 1";
        ++i;
    }
    if (i != t.size())
        return "unexpected '" + t[i].text + "'";
    return "";
}

}  // namespace

std::string QuoteText(const std::string& text)
{
    std::string s = "\"";
    for (char c : text) {
        switch (c) {
        case '"':
            s += "\\\"";
            break;
        case '\\':
            s += "\\\\";
            break;
        case '\n':
            s += "\\n";
            break;
        case '\r':
            s += "\\r";
            break;
        case '\t':
            s += "\\t";
            break;
        default:
            s += c;
        }
    }
    return s + "\"";
}

std::string DescribeAction(const ControlAction& action, bool hiddenText)
{
    const char* verbs[] = {"type", "click", "tick", "untick", "choose", "key", "syscommand"};
    std::string s = std::string(verbs[static_cast<int>(action.verb)]) + " " + std::to_string(action.controlId);
    if (action.verb == ControlAction::Verb::Type || action.verb == ControlAction::Verb::Choose)
        s += " " + (hiddenText ? std::string("<hidden>") : QuoteText(action.text));
    if (action.verb == ControlAction::Verb::Key)
        s += " " + action.text;
    return s;
}

AnswerScript ParseAnswerScript(const std::string& text)
{
    AnswerScript script;
    size_t start = 0;
    int lineNumber = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        ++lineNumber;
        if (lineNumber == 1 && line.compare(0, 3, "\xEF\xBB\xBF") == 0)
            line.erase(0, 3);

        std::vector<Token> tokens;
        std::string error;
        if (!Tokenize(line, tokens, error)) {
            script.errors.push_back("line " + std::to_string(lineNumber) + ": " + error);
            continue;
        }
        if (tokens.empty() || (!tokens[0].quoted && tokens[0].text[0] == '#'))
            continue;
        AnswerRule rule;
        rule.line = lineNumber;
        error = ParseRule(tokens, rule);
        if (!error.empty())
            script.errors.push_back("line " + std::to_string(lineNumber) + ": " + error);
        else
            script.rules.push_back(rule);
    }
    return script;
}

}  // namespace testdriver
