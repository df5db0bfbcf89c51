/*
 * Measures a destination path against the configured limit, in plain or in 8.3 form, and prepares
 * the text shown when it is too long. These are pure string functions that neither read the disk
 * nor keep state, so the short length is an estimate from the characters alone.
 */
#include "wizard/DestinationPathRule.h"


#include <cstdio>

namespace {
bool HasNonAscii(const std::string& text, size_t begin, size_t end)
{
    for (size_t i = begin; i < end; ++i)
        if (static_cast<unsigned char>(text[i]) > 0x7F)
            return true;
    return false;
}

// "Program Files" has 13 characters and counts 12; "a.html" also counts 12, because its extension
// exceeds three characters. Only the part before the last dot is tested for non-ASCII characters.
size_t ShortPartLength(const std::string& part)
{
    const size_t kLongest = 12;
    if (part.size() >= kLongest)
        return kLongest;
    const size_t dot = part.rfind('.');
    if (dot == std::string::npos) {
        if (part.size() > 8)
            return kLongest;
        return HasNonAscii(part, 0, part.size()) ? 8 : part.size();
    }
    const size_t name = dot;
    const size_t extension = part.size() - dot - 1;
    if (name > 8 || extension > 3)
        return kLongest;
    return (HasNonAscii(part, 0, dot) ? 8 : name) + 1 + extension;
}
} // namespace

size_t ShortFormLength(const std::string& path)
{
    size_t start = path.compare(0, 4, "\\\\?\\") == 0 ? 4 : 0;
    size_t length = 0;
    while (true) {
        const size_t separator = path.find('\\', start);
        const size_t end = separator == std::string::npos ? path.size() : separator;
        length += ShortPartLength(path.substr(start, end - start));
        if (separator == std::string::npos)
            return length;
        ++length;
        start = separator + 1;
    }
}

bool IsWithinLimit(const std::string& path, const DestinationLimit& limit)
{
    // Besides meaning no limit, this keeps a negative maximum from becoming a huge number in the
    // cast below.
    if (limit.nMaximum <= 0)
        return true;
    const size_t length = limit.bShortNames ? ShortFormLength(path) : path.size();
    return length <= static_cast<size_t>(limit.nMaximum);
}

std::string LimitMessage(const DestinationLimit& limit)
{
    if (limit.strMessage.empty()) {
        char text[64] = {};
        std::snprintf(text, sizeof text, "Can't be more than %d symbols", limit.nMaximum);
        return text;
    }
    std::string message;
    const std::string& from = limit.strMessage;
    for (size_t i = 0; i < from.size(); ++i) {
        // The bound test lets a lone backslash at the end of the text be copied as it stands.
        if (from[i] == '\\' && i + 1 < from.size() && from[i + 1] == 'n') {
            message += '\n';
            ++i;
        } else {
            message += from[i];
        }
    }
    return message;
}

std::string WithBackslashes(std::string path)
{
    for (char& c : path)
        if (c == '/')
            c = '\\';
    return path;
}
