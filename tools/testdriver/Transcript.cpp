#include "Transcript.h"

#include <cstdio>
#include <cstdlib>
#include <iterator>

namespace testdriver {
namespace {

std::string Field(const char* key, const std::string& value) { return std::string(key) + ": " + value + "\n"; }

std::string FormatButtons(const std::vector<TranscriptButton>& buttons)
{
    std::string s;
    for (const TranscriptButton& b : buttons) {
        if (!s.empty())
            s += '|';
        s += std::to_string(b.id) + ":" + EscapeField(b.text, true);
    }
    return s;
}

std::string FormatDisabled(const std::vector<TranscriptButton>& buttons)
{
    std::string s;
    for (const TranscriptButton& b : buttons)
        if (!b.enabled)
            s += (s.empty() ? "" : "|") + std::to_string(b.id);
    return s;
}

bool ParseInteger(const std::string& s, long long& value)
{
    if (s.empty())
        return false;
    char* end = nullptr;
    value = std::strtoll(s.c_str(), &end, 10);
    return *end == '\0';
}

bool ParseButtons(const std::string& s, std::vector<TranscriptButton>& buttons)
{
    buttons.clear();
    if (s.empty())
        return true;
    size_t start = 0;
    while (start <= s.size()) {
        size_t end = start;
        while (end < s.size() && s[end] != '|')
            end += s[end] == '\\' && end + 1 < s.size() ? 2 : 1;
        std::string item = s.substr(start, end - start);
        size_t colon = item.find(':');
        long long id = 0;
        if (colon == std::string::npos || !ParseInteger(item.substr(0, colon), id))
            return false;
        buttons.push_back({static_cast<int>(id), UnescapeField(item.substr(colon + 1))});
        start = end + 1;
    }
    return true;
}

std::string Hex(unsigned long long value, int digits)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "0x%0*llX", digits, value);
    return buffer;
}

bool ParseHex(const std::string& s, unsigned long long& value)
{
    if (s.size() < 3 || s.compare(0, 2, "0x") != 0)
        return false;
    char* end = nullptr;
    value = std::strtoull(s.c_str() + 2, &end, 16);
    return *end == '\0';
}

// Quoted texts of control lines: \\ \" \n \r \t, and \| for a bar that does not end an item's cell.
std::string QuoteCell(const std::string& text)
{
    std::string s;
    for (char c : text) {
        if (c == '"')
            s += "\\\"";
        else if (c == '|')
            s += "\\|";
        else
            s += EscapeField(std::string(1, c));
    }
    return s;
}

std::string QuoteItem(const TranscriptItem& item)
{
    std::string s(item.depth, '>');
    s += '"';
    for (size_t i = 0; i < item.cells.size(); ++i)
        s += (i ? "|" : "") + QuoteCell(item.cells[i]);
    return s + '"';
}

std::string JoinNumbers(const std::vector<int>& numbers)
{
    std::string s;
    for (int n : numbers)
        s += (s.empty() ? "" : ",") + std::to_string(n);
    return s;
}

bool ParseNumbers(const std::string& s, std::vector<int>& numbers)
{
    numbers.clear();
    size_t from = 0;
    while (from <= s.size()) {
        size_t comma = s.find(',', from);
        if (comma == std::string::npos)
            comma = s.size();
        long long n = 0;
        if (!ParseInteger(s.substr(from, comma - from), n))
            return false;
        numbers.push_back(static_cast<int>(n));
        from = comma + 1;
    }
    return true;
}

// One word of a control line: a bare word, or a quoted text (cells split at unescaped bars) with
// the '>' marks of its depth in front.
struct LineToken {
    bool quoted = false;
    std::string word;
    int depth = 0;
    std::vector<std::string> cells;
};

bool TokenizeControlLine(const std::string& s, std::vector<LineToken>& tokens)
{
    size_t i = 0;
    while (i < s.size()) {
        if (s[i] == ' ') {
            ++i;
            continue;
        }
        LineToken token;
        while (i < s.size() && s[i] == '>') {
            ++token.depth;
            ++i;
        }
        if (i < s.size() && s[i] == '"') {
            token.quoted = true;
            token.cells.emplace_back();
            bool closed = false;
            for (++i; i < s.size(); ++i) {
                char c = s[i];
                if (c == '"') {
                    closed = true;
                    ++i;
                    break;
                }
                if (c == '|') {
                    token.cells.emplace_back();
                } else if (c == '\\' && i + 1 < s.size()) {
                    char e = s[++i];
                    token.cells.back() += e == 'n' ? '\n' : e == 'r' ? '\r' : e == 't' ? '\t' : e;
                } else {
                    token.cells.back() += c;
                }
            }
            if (!closed)
                return false;
        } else {
            if (token.depth)
                return false;
            while (i < s.size() && s[i] != ' ')
                token.word += s[i++];
        }
        tokens.push_back(token);
    }
    return true;
}

// "a; b \"x; y\"; c": the actions, split where no quoted text is open.
std::vector<std::string> SplitActions(const std::string& s)
{
    std::vector<std::string> parts;
    std::string current;
    bool quoted = false;
    for (size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (quoted && c == '\\' && i + 1 < s.size()) {
            current += c;
            current += s[++i];
            continue;
        }
        if (c == '"')
            quoted = !quoted;
        if (!quoted && c == ';' && i + 1 < s.size() && s[i + 1] == ' ') {
            parts.push_back(current);
            current.clear();
            ++i;
            continue;
        }
        current += c;
    }
    if (!current.empty())
        parts.push_back(current);
    return parts;
}

}  // namespace

std::string TranscriptItem::Text() const
{
    std::string s;
    for (size_t i = 0; i < cells.size(); ++i)
        s += (i ? "|" : "") + cells[i];
    return s;
}

const TranscriptControl* TranscriptBox::Control(int id) const
{
    for (const TranscriptControl& control : controls)
        if (control.id == id)
            return &control;
    return nullptr;
}

std::string FormatControl(const TranscriptControl& c)
{
    std::string s = std::to_string(c.id) + " " + c.kind;
    if (c.hasText)
        s += " \"" + QuoteCell(c.text) + "\"";
    const std::pair<bool, const char*> flags[] = {
        {c.checked, "checked"},   {c.indeterminate, "indeterminate"}, {c.disabled, "disabled"},
        {c.readOnly, "readonly"}, {c.isDefault, "default"},           {c.filled, "filled"},
        {c.focused, "focused"},
    };
    for (const auto& flag : flags)
        if (flag.first)
            s += std::string(" ") + flag.second;
    if (c.hasItems) {
        s += " items:";
        for (const TranscriptItem& item : c.items)
            s += " " + QuoteItem(item);
        if (!c.selected.empty())
            s += " selected: " + JoinNumbers(c.selected);
        if (!c.states.empty())
            s += " states: " + JoinNumbers(c.states);
        if (!c.images.empty())
            s += " images: " + JoinNumbers(c.images);
    }
    return s;
}

bool ParseControlLine(const std::string& value, TranscriptControl& c)
{
    c = TranscriptControl();
    std::vector<LineToken> t;
    long long id = 0;
    if (!TokenizeControlLine(value, t) || t.size() < 2 || t[0].quoted || !ParseInteger(t[0].word, id) || t[1].quoted ||
        t[1].word.empty())
        return false;
    c.id = static_cast<int>(id);
    c.kind = t[1].word;
    size_t i = 2;
    if (i < t.size() && t[i].quoted) {
        if (t[i].depth || t[i].cells.size() != 1)
            return false;
        c.hasText = true;
        c.text = t[i++].cells[0];
    }
    bool* const flags[] = {&c.checked, &c.indeterminate, &c.disabled, &c.readOnly, &c.isDefault, &c.filled, &c.focused};
    const char* const names[] = {"checked", "indeterminate", "disabled", "readonly", "default", "filled", "focused"};
    for (; i < t.size() && !t[i].quoted && t[i].word != "items:"; ++i) {
        bool known = false;
        for (size_t f = 0; f < std::size(names); ++f)
            if (t[i].word == names[f])
                known = *flags[f] = true;
        if (!known)
            return false;
    }
    if (i == t.size())
        return true;
    if (t[i].quoted)
        return false;
    c.hasItems = true;
    for (++i; i < t.size() && t[i].quoted; ++i)
        c.items.push_back({t[i].cells, t[i].depth});
    for (; i < t.size(); i += 2) {
        if (t[i].quoted || i + 1 == t.size() || t[i + 1].quoted)
            return false;
        const std::string& key = t[i].word;
        std::vector<int>& numbers = key == "selected:" ? c.selected : key == "states:" ? c.states : c.images;
        if ((key != "selected:" && key != "states:" && key != "images:") || !ParseNumbers(t[i + 1].word, numbers))
            return false;
    }
    return true;
}

// "0xC0000005 at 0x0040152E boxes.exe+0x152E", the place being optional.
bool ParseCrashText(const std::string& s, TranscriptCrash& crash)
{
    const std::string at = " at ";
    const size_t atPos = s.find(at);
    if (atPos == std::string::npos)
        return false;
    const size_t addressEnd = s.find(' ', atPos + at.size());
    unsigned long long code = 0;
    if (!ParseHex(s.substr(0, atPos), code) || code > 0xFFFFFFFFull ||
        !ParseHex(s.substr(atPos + at.size(), addressEnd - atPos - at.size()), crash.address))
        return false;
    crash.code = static_cast<unsigned long>(code);
    crash.place = addressEnd == std::string::npos ? std::string() : UnescapeField(s.substr(addressEnd + 1));
    return true;
}

std::string EscapeField(const std::string& value, bool escapeBar)
{
    std::string s;
    for (char c : value) {
        switch (c) {
        case '\\': s += "\\\\"; break;
        case '\n': s += "\\n"; break;
        case '\r': s += "\\r"; break;
        case '\t': s += "\\t"; break;
        case '|':
            s += escapeBar ? "\\|" : "|";
            break;
        default: s += c;
        }
    }
    return s;
}

std::string UnescapeField(const std::string& value)
{
    std::string s;
    for (size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '\\' || i + 1 == value.size()) {
            s += value[i];
            continue;
        }
        char e = value[++i];
        s += e == 'n' ? '\n' : e == 'r' ? '\r' : e == 't' ? '\t' : e;
    }
    return s;
}

std::string FormatBox(const TranscriptBox& box)
{
    std::string s = "box " + std::to_string(box.number) + "\n";
    s += Field("caption", EscapeField(box.caption));
    s += Field("text", EscapeField(box.text));
    s += Field("buttons", FormatButtons(box.buttons));
    const std::string disabled = FormatDisabled(box.buttons);
    if (!disabled.empty())
        s += Field("disabled", disabled);
    s += Field("icon", box.icon);
    s += Field("answer", (box.unanswered ? "unanswered " : "") + box.answer);
    s += Field("rule", box.rule ? std::to_string(box.rule) : "none");
    for (const TranscriptControl& control : box.controls)
        s += Field("control", FormatControl(control));
    if (box.hasFocus)
        s += Field("focus", box.focus ? std::to_string(box.focus) : "none");
    if (!box.actions.empty()) {
        std::string actions;
        for (const std::string& action : box.actions)
            actions += (actions.empty() ? "" : "; ") + action;
        // Each action quotes its texts as a script does, so the line needs no escaping of its own.
        s += Field("actions", actions);
    }
    if (!box.picture.empty())
        s += Field("picture", EscapeField(box.picture));
    return s + "\n";
}

std::string FormatWindow(const TranscriptWindow& window)
{
    std::string s = "window " + std::to_string(window.number) + "\n";
    s += Field("class", EscapeField(window.windowClass));
    s += Field("caption", EscapeField(window.caption));
    return s + "\n";
}

std::string FormatNote(const std::string& note) { return Field("note", EscapeField(note)); }

std::string FormatTimeout() { return "timeout\n"; }

std::string CrashText(const TranscriptCrash& crash)
{
    std::string value = Hex(crash.code, 8) + " at " + Hex(crash.address, 8);
    if (!crash.place.empty())
        value += " " + EscapeField(crash.place);
    return value;
}

std::string FormatCrash(const TranscriptCrash& crash) { return Field("crash", CrashText(crash)); }

std::string FormatExit(long long code) { return Field("exit", std::to_string(code)); }

bool ParseTranscript(const std::string& text, Transcript& transcript, std::string* error)
{
    transcript = Transcript();
    enum class Block { None, Box, Window } block = Block::None;
    size_t start = 0;
    int lineNumber = 0;
    auto fail = [&](const std::string& why) {
        if (error)
            *error = "line " + std::to_string(lineNumber) + ": " + why;
        return false;
    };
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        ++lineNumber;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty()) {
            block = Block::None;
            continue;
        }
        long long number = 0;
        if (line.compare(0, 4, "box ") == 0) {
            if (!ParseInteger(line.substr(4), number))
                return fail("bad box number");
            transcript.boxes.push_back(TranscriptBox());
            transcript.boxes.back().number = static_cast<int>(number);
            block = Block::Box;
            continue;
        }
        if (line.compare(0, 7, "window ") == 0) {
            if (!ParseInteger(line.substr(7), number))
                return fail("bad window number");
            transcript.windows.push_back(TranscriptWindow());
            transcript.windows.back().number = static_cast<int>(number);
            block = Block::Window;
            continue;
        }
        if (line == "timeout") {
            transcript.timedOut = true;
            continue;
        }
        size_t colon = line.find(": ");
        std::string key = colon == std::string::npos ? line : line.substr(0, colon);
        std::string value = colon == std::string::npos ? "" : line.substr(colon + 2);
        if (colon == std::string::npos && !key.empty() && key.back() == ':')
            key.pop_back();
        if (key == "crash") {
            TranscriptCrash crash;
            if (!ParseCrashText(value, crash))
                return fail("bad crash");
            transcript.crash = crash;
        } else if (key == "exit") {
            if (!ParseInteger(value, number))
                return fail("bad exit code");
            transcript.exitCode = number;
        } else if (key == "note") {
            transcript.notes.push_back(UnescapeField(value));
        } else if (block == Block::Box) {
            TranscriptBox& box = transcript.boxes.back();
            if (key == "caption") {
                box.caption = UnescapeField(value);
            } else if (key == "text") {
                box.text = UnescapeField(value);
            } else if (key == "buttons") {
                if (!ParseButtons(value, box.buttons))
                    return fail("bad buttons");
            } else if (key == "disabled") {
                size_t from = 0;
                while (from <= value.size()) {
                    size_t bar = value.find('|', from);
                    if (bar == std::string::npos)
                        bar = value.size();
                    if (!ParseInteger(value.substr(from, bar - from), number))
                        return fail("bad disabled button");
                    for (TranscriptButton& b : box.buttons)
                        if (b.id == number)
                            b.enabled = false;
                    from = bar + 1;
                }
            } else if (key == "icon") {
                box.icon = value;
            } else if (key == "answer") {
                const std::string marker = "unanswered ";
                box.unanswered = value.compare(0, marker.size(), marker) == 0;
                box.answer = box.unanswered ? value.substr(marker.size()) : value;
            } else if (key == "rule") {
                box.rule = ParseInteger(value, number) ? static_cast<int>(number) : 0;
            } else if (key == "control") {
                box.controls.emplace_back();
                if (!ParseControlLine(value, box.controls.back()))
                    return fail("bad control");
            } else if (key == "focus") {
                box.hasFocus = true;
                if (value == "none")
                    box.focus = 0;
                else if (ParseInteger(value, number))
                    box.focus = static_cast<int>(number);
                else
                    return fail("bad focus");
            } else if (key == "actions") {
                box.actions = SplitActions(value);
            } else if (key == "picture") {
                box.picture = UnescapeField(value);
            }
        } else if (block == Block::Window) {
            TranscriptWindow& window = transcript.windows.back();
            if (key == "class")
                window.windowClass = UnescapeField(value);
            else if (key == "caption")
                window.caption = UnescapeField(value);
        }
    }
    return true;
}

}  // namespace testdriver
