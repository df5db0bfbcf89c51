#include "WindowsPath.h"

namespace e2e {

std::string ToWindowsPath(const std::string& path)
{
    const bool hasDrive = path.size() >= 2 && path[1] == ':';
    const bool isUnc = path.compare(0, 2, "\\\\") == 0;
    if (hasDrive || isUnc || path.empty() || path[0] != '/')
        return path;
    std::string result = "Z:" + path;
    for (char& c : result)
        if (c == '/')
            c = '\\';
    return result;
}

std::string JoinPath(const std::string& folder, const std::string& relative)
{
    if (folder.empty())
        return relative;
    std::string result = folder;
    if (result.back() != '\\' && result.back() != '/')
        result += '\\';
    size_t skip = 0;
    while (skip < relative.size() && (relative[skip] == '\\' || relative[skip] == '/'))
        ++skip;
    for (size_t i = skip; i < relative.size(); ++i)
        result += relative[i] == '/' ? '\\' : relative[i];
    return result;
}

std::string QuoteArgument(const std::string& argument)
{
    if (!argument.empty() && argument.find_first_of(" \t\"") == std::string::npos)
        return argument;
    std::string result = "\"";
    size_t backslashes = 0;
    for (char c : argument) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        if (c == '"') {
            result.append(backslashes * 2 + 1, '\\');
        } else {
            result.append(backslashes, '\\');
        }
        backslashes = 0;
        result += c;
    }
    result.append(backslashes * 2, '\\');
    return result + "\"";
}

}  // namespace e2e
