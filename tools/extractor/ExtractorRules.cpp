#include "ExtractorRules.h"

#include <cerrno>
#include <cstdlib>

std::string TargetFolderFromArguments(const std::vector<std::string>& arguments)
{
    if (arguments.size() != 1)
        return std::string();
    const std::string& argument = arguments[0];
    if (argument.size() <= 3 || (argument.compare(0, 3, "-x:") != 0 && argument.compare(0, 3, "-X:") != 0))
        return std::string();
    return argument.substr(3);
}

std::string PathWithoutExtension(const std::string& path)
{
    size_t dot = path.find_last_of('.');
    size_t slash = path.find_last_of("\\/");
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return path;
    return path.substr(0, dot);
}

int ExitCodeFromText(const std::string& text, int fallback)
{
    size_t begin = text.find_first_not_of(" \t\r\n");
    if (begin == std::string::npos)
        return fallback;
    size_t end = text.find_last_not_of(" \t\r\n");
    std::string number = text.substr(begin, end - begin + 1);
    errno = 0;
    char* stop = nullptr;
    long value = std::strtol(number.c_str(), &stop, 10);
    if (errno != 0 || stop == number.c_str() || *stop != 0 || value < -2147483647L - 1 || value > 2147483647L)
        return fallback;
    return static_cast<int>(value);
}
