#include "BoxSequence.h"

#include "base/AnsiText.h"

#include <cstdlib>

namespace {

bool ParseLong(const std::string& s, long& value)
{
    if (s.empty())
        return false;
    char* end = nullptr;
    value = std::strtol(s.c_str(), &end, 0);
    return *end == '\0';
}

}  // namespace

std::string PercentDecode(const std::string& text)
{
    std::string result;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && HexDigitValue(text[i + 1]) >= 0 && HexDigitValue(text[i + 2]) >= 0) {
            result += static_cast<char>(HexDigitValue(text[i + 1]) * 16 + HexDigitValue(text[i + 2]));
            i += 2;
        } else {
            result += text[i];
        }
    }
    return result;
}

bool ParseBoxStep(const std::string& argument, BoxStep& step, std::string& error)
{
    const size_t colon = argument.find(':');
    const std::string kind = argument.substr(0, colon);
    const std::string rest = colon == std::string::npos ? "" : argument.substr(colon + 1);
    step = BoxStep();
    if (kind == "caption") {
        step.kind = BoxStep::Kind::Caption;
        step.text = PercentDecode(rest);
    } else if (kind == "box") {
        step.kind = BoxStep::Kind::Box;
        const size_t second = rest.find(':');
        long flags = 0;
        if (second == std::string::npos || !ParseLong(rest.substr(0, second), flags)) {
            error = "box needs FLAGS:TEXT";
            return false;
        }
        step.flags = static_cast<unsigned>(flags);
        step.text = PercentDecode(rest.substr(second + 1));
    } else if (kind == "window") {
        step.kind = BoxStep::Kind::Window;
        step.text = PercentDecode(rest);
    } else if (kind == "form" && colon == std::string::npos) {
        step.kind = BoxStep::Kind::Form;
    } else if (kind == "child") {
        step.kind = BoxStep::Kind::Child;
        step.text = PercentDecode(rest);
    } else if (kind == "crash") {
        step.kind = BoxStep::Kind::Crash;
        step.text = rest;
        if (rest != "write" && rest != "stack" && rest != "handled") {
            error = "crash needs write, stack or handled";
            return false;
        }
    } else if (kind == "sleep" || kind == "exit" || kind == "pages") {
        step.kind = kind == "sleep" ? BoxStep::Kind::Sleep : kind == "exit" ? BoxStep::Kind::Exit : BoxStep::Kind::Pages;
        if (!ParseLong(rest, step.number)) {
            error = kind + " needs a number";
            return false;
        }
    } else {
        error = "unknown step '" + argument + "'";
        return false;
    }
    return true;
}
