#pragma once
#include <string>

// One line of [Execute]: a program run before the files of a first installation.
struct ExternalProgram {
    std::string strFile;
    std::string strArguments;
    std::string strDescription;
    bool bCheckExitCode = true;
    int nSuccessCode = 0;
    std::string strCondition; // upper case: empty, "WINSOCK2" or "HTMLHELP"
    bool bDisplay = true;
};
