/*
 * Turns the program's raw command line into a CommandLineOptions value in three steps:
 * TokenizeCommandLine cuts the text into tokens, ParseCommandLineOptions reads the switches and
 * their values from those tokens, and CommandLineProblem judges whether the result can make a run.
 * The functions share no state and show nothing themselves. Unknown switches, and switches lacking
 * a value they need, are passed over silently.
 */
#include "app/CommandLine.h"

#include <cstring>

namespace {
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Folds only A to Z, so the result does not depend on the locale. The length test comes first and
// keeps both indexes in range.
bool EqualsNoCase(const std::string& a, const char* b)
{
    size_t n = std::strlen(b);
    if (a.size() != n)
        return false;
    for (size_t i = 0; i < n; ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}
} // namespace

const char kUsageText[] =
    "Setup command line parameters :\n\n"
    "    -h or -?       \t: This window \n"
    "    -a <file>      \t: Silent mode. <file> - instructions file\n"
    "    -q             \t: With -a: don't show messages, answer each by its default button\n"
    "    -w             \t: Don't show background window\n"
    "    -l [<file>]    \t: Write log information to <file>, or if <file> not specifed \n"
    "                   \t  then don't delete log file after uninstall\n"
    "    -d <path>      \t: Set destination path as <path>\n"
    "    -s <path>      \t: Set source path as <path>\n"
    "    -r             \t: Don't allow to rebout after installation";

std::vector<std::string> TokenizeCommandLine(const char* commandLine)
{
    std::vector<std::string> tokens;
    if (!commandLine)
        return tokens;
    const char* p = commandLine;
    for (;;) {
        while (*p && IsSpace(*p))
            ++p;
        if (!*p)
            break;
        std::string token;
        // In "a"b" followed by a space, the second quote has a b after it and stays in the token;
        // the third ends it, giving a"b. An empty pair of quotes gives an empty token, which can
        // still serve as a switch's value.
        if (*p == '"') {
            ++p;
            // A quote ends the token only when whitespace or the end of the line follows it.
            while (*p && !(*p == '"' && (p[1] == 0 || IsSpace(p[1]))))
                token += *p++;
            if (*p == '"')
                ++p;
        } else {
            while (*p && !IsSpace(*p))
                token += *p++;
        }
        tokens.push_back(token);
    }
    return tokens;
}

CommandLineOptions ParseCommandLineOptions(const std::vector<std::string>& tokens)
{
    CommandLineOptions o;
    // A switch that takes a value consumes the next token whatever it begins with, so "-l -w"
    // names a log file "-w". The one-letter switches match in lower case only.
    for (size_t i = 1; i < tokens.size(); ++i) {
        const std::string& t = tokens[i];
        if (t.empty() || (t[0] != '-' && t[0] != '/'))
            continue;
        std::string word = t.substr(1);
        bool hasNext = i + 1 < tokens.size();
        if (EqualsNoCase(word, "safe")) {
            o.bSafeMode = true;
        } else if (word == "h" || word == "?") {
            // Help ends the parsing: switches after it are not read, those before it stay set.
            o.bHelp = true;
            return o;
        } else if (word == "a") {
            // With nothing after it, -a leaves bSilent false, which CommandLineProblem then
            // reports if -q was given.
            if (hasNext) {
                o.bSilent = true;
                o.strInstructionsFile = tokens[++i];
            }
        } else if (word == "w") {
            o.bNoBackground = true;
        } else if (word == "l") {
            o.bKeepLog = true;
            if (hasNext) {
                o.bLogFile = true;
                o.strLogFile = tokens[++i];
            }
        } else if (word == "d") {
            if (hasNext) {
                o.bDestination = true;
                o.strDestination = tokens[++i];
            }
        } else if (word == "s") {
            if (hasNext)
                o.sources.push_back(tokens[++i]);
        } else if (word == "r") {
            o.bNoReboot = true;
        } else if (word == "e") {
            if (hasNext) {
                o.bExtractor = true;
                o.strExtractor = tokens[++i];
            }
        } else if (word == "u") {
            o.bMaintenance = true;
        } else if (word == "q") {
            o.bUnattended = true;
        }
    }
    return o;
}

std::string CommandLineProblem(const CommandLineOptions& options)
{
    if (options.bUnattended && !options.bSilent)
        return "Option -q needs -a <file>: an unattended run is a silent one";
    return std::string();
}
