#include "DriverOptions.h"

#include <cstdlib>
#include <vector>

namespace testdriver {

const char kDriverUsage[] =
    "usage: testdriver.exe [--script FILE] [--transcript FILE] [--timeout SECONDS] [--grace SECONDS]"
    " [--pictures FOLDER] -- <program> [args...]\n";

namespace {

struct Argument {
    std::string value;
    size_t end = 0;   // offset just past the argument in the command line
    bool plainDashDash = false;
};

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The program's usual argument splitting: quotes group, 2n backslashes before a quote give n.
Argument NextArgument(const std::string& s, size_t& i)
{
    Argument arg;
    bool quoted = false;
    bool anyQuote = false;
    while (i < s.size() && (quoted || !IsBlank(s[i]))) {
        if (s[i] == '\\') {
            size_t n = 0;
            while (i < s.size() && s[i] == '\\') {
                ++n;
                ++i;
            }
            if (i < s.size() && s[i] == '"') {
                arg.value.append(n / 2, '\\');
                if (n % 2) {
                    arg.value += '"';
                    ++i;
                }
            } else {
                arg.value.append(n, '\\');
            }
            continue;
        }
        if (s[i] == '"') {
            anyQuote = true;
            if (quoted && i + 1 < s.size() && s[i + 1] == '"') {
                arg.value += '"';
                i += 2;
                continue;
            }
            quoted = !quoted;
            ++i;
            continue;
        }
        arg.value += s[i++];
    }
    arg.end = i;
    arg.plainDashDash = !anyQuote && arg.value == "--";
    return arg;
}

// The program name follows simpler rules: up to the closing quote or the first blank.
size_t SkipProgramName(const std::string& s)
{
    size_t i = 0;
    while (i < s.size() && IsBlank(s[i]))
        ++i;
    if (i < s.size() && s[i] == '"') {
        size_t close = s.find('"', i + 1);
        return close == std::string::npos ? s.size() : close + 1;
    }
    while (i < s.size() && !IsBlank(s[i]))
        ++i;
    return i;
}

bool ParseSeconds(const std::string& s, double& seconds)
{
    if (s.empty())
        return false;
    char* end = nullptr;
    seconds = std::strtod(s.c_str(), &end);
    return *end == '\0' && seconds > 0;
}

}  // namespace

std::string ParseDriverCommandLine(const std::string& commandLine, DriverOptions& options)
{
    options = DriverOptions();
    size_t i = SkipProgramName(commandLine);
    for (;;) {
        while (i < commandLine.size() && IsBlank(commandLine[i]))
            ++i;
        if (i >= commandLine.size())
            return "missing \"--\" and the program to run";
        Argument arg = NextArgument(commandLine, i);
        if (arg.plainDashDash) {
            while (i < commandLine.size() && IsBlank(commandLine[i]))
                ++i;
            options.childCommandLine = commandLine.substr(i);
            if (options.childCommandLine.empty())
                return "no program after \"--\"";
            return "";
        }

        std::string name = arg.value;
        std::string value;
        bool haveValue = false;
        size_t equals = name.find('=');
        if (name.compare(0, 2, "--") == 0 && equals != std::string::npos) {
            value = name.substr(equals + 1);
            name.erase(equals);
            haveValue = true;
        }
        if (name != "--script" && name != "--transcript" && name != "--timeout" && name != "--grace" &&
            name != "--pictures")
            return "unknown option '" + arg.value + "'";
        if (!haveValue) {
            while (i < commandLine.size() && IsBlank(commandLine[i]))
                ++i;
            if (i >= commandLine.size())
                return name + " needs a value";
            value = NextArgument(commandLine, i).value;
        }
        if (name == "--script") {
            options.scriptPath = value;
        } else if (name == "--transcript") {
            options.transcriptPath = value;
        } else if (name == "--pictures") {
            if (value.empty())
                return "--pictures needs a folder";
            options.picturesFolder = value;
        } else if (name == "--timeout") {
            if (!ParseSeconds(value, options.timeoutSeconds))
                return "--timeout needs a positive number of seconds";
        } else if (!ParseSeconds(value, options.graceSeconds)) {
            return "--grace needs a positive number of seconds";
        }
    }
}

}  // namespace testdriver
