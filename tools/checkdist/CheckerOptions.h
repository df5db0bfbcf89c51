#pragma once
#include <string>
#include <vector>

// checkdist.exe <distribution folder> [--instructions FILE]... [--quiet]
struct CheckerOptions {
    std::string strFolder;
    std::vector<std::string> instructions;
    bool bQuiet = false;
    std::string strProblem; // why the command line cannot be used; empty when it can
};

// From the arguments after the program's name; options may stand before or after the folder.
CheckerOptions ParseCheckerOptions(const std::vector<std::string>& arguments);

extern const char kCheckerUsage[];
// The exit code of a command line that cannot be used.
const int kCheckerUsageError = 3;
