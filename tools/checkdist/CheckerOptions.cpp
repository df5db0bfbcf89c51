/*
 * Turns the arguments into a CheckerOptions in one pass from left to right, then makes sure a
 * folder was given. The first problem ends the loop, so strProblem holds the earliest mistake and
 * the other fields may be only partly filled; look at strProblem before using them.
 */
#include "CheckerOptions.h"

const char kCheckerUsage[] = "usage: checkdist.exe <distribution folder> [--instructions FILE] [--quiet]\n"
                             "  exit code 0 nothing found, 1 warnings only, 2 errors, 3 this text\n";

CheckerOptions ParseCheckerOptions(const std::vector<std::string>& arguments)
{
    CheckerOptions options;
    for (size_t i = 0; i < arguments.size() && options.strProblem.empty(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "--quiet") {
            options.bQuiet = true;
        } else if (argument == "--instructions") {
            // The increment takes the file name out of the loop's hands; without it the name would
            // be read again as the distribution folder.
            if (i + 1 < arguments.size() && !arguments[i + 1].empty())
                options.instructions.push_back(arguments[++i]);
            else
                options.strProblem = "--instructions needs a file";
        } else if (argument.size() > 1 && argument[0] == '-') {
            options.strProblem = "unknown option " + argument;
        } else if (!options.strFolder.empty()) {
            options.strProblem = "one distribution folder only";
        } else if (argument.empty()) {
            options.strProblem = "an empty distribution folder name";
        } else {
            options.strFolder = argument;
        }
    }
    if (options.strProblem.empty() && options.strFolder.empty())
        options.strProblem = "no distribution folder";
    return options;
}
