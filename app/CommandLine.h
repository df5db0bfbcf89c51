#pragma once
#include <string>
#include <vector>

// Splits a whole command line into tokens: whitespace separates them; a token that begins with
// a double quote runs to the next quote followed by whitespace or the end of the line.
std::vector<std::string> TokenizeCommandLine(const char* commandLine);

// What the options of a command line ask for. Token 0 (the program) is skipped.
struct CommandLineOptions {
    bool bHelp = false;
    bool bSilent = false;
    std::string strInstructionsFile; // -a
    bool bNoBackground = false;      // -w
    bool bKeepLog = false;           // -l in any form
    bool bLogFile = false;           // -l followed by a token
    std::string strLogFile;
    bool bDestination = false; // -d
    std::string strDestination;
    std::vector<std::string> sources; // -s, each put in front of the search path in turn
    bool bNoReboot = false; // -r
    bool bExtractor = false; // -e
    std::string strExtractor;
    bool bMaintenance = false; // -u
    bool bSafeMode = false;    // -safe, any case
    bool bUnattended = false;  // -q: every question answered by its default button, none shown
};

CommandLineOptions ParseCommandLineOptions(const std::vector<std::string>& tokens);

// Why the options cannot make a run, empty when they can. Only -q is checked: nobody could
// answer the wizard of an unattended run, so it needs -a.
std::string CommandLineProblem(const CommandLineOptions& options);

extern const char kUsageText[];
