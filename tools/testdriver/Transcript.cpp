#include "Transcript.h"

#include <cstdio>
#include <cstdlib>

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

}  // namespace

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
