/*
 * Holds the caption shared by the run's message boxes and turns string-table numbers into text,
 * either as stored or filled in with printf.
 */
#include "base/Messages.h"

#include <cstdio>
#include <vector>

namespace {
std::string& Caption()
{
    static std::string caption = "setup";
    return caption;
}
} // namespace

void SetMessageCaption(const std::string& caption) { Caption() = caption; }
const std::string& MessageCaption() { return Caption(); }

std::string LoadResourceString(UINT id)
{
    char text[2048];
    int n = LoadStringA(GetModuleHandleA(nullptr), id, text, sizeof text);
    return n > 0 ? std::string(text, static_cast<size_t>(n)) : std::string();
}

std::string FormatResourceString(UINT id, const char* first, const char* second)
{
    std::string format = LoadResourceString(id);
    // Leaves 2048 bytes beyond the format for the texts put in; snprintf cuts off whatever exceeds
    // that, so long arguments shorten the result instead of overrunning it.
    std::vector<char> text(format.size() + 2048);
    // Only our own string table is used as a format, and every text goes in through %s.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"
    std::snprintf(text.data(), text.size(), format.c_str(), first ? first : "", second ? second : "");
#pragma GCC diagnostic pop
    return text.data();
}
