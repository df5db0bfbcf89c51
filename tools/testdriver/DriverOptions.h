#pragma once
#include <string>

namespace testdriver {

struct DriverOptions {
    std::string scriptPath;       // empty: no rules, every box goes unanswered
    std::string transcriptPath;   // empty: the transcript goes to standard output
    double timeoutSeconds = 120;
    double graceSeconds = 1;      // how long an unmatched box stays before the driver answers it
    std::string picturesFolder;   // where a picture of each box goes before it is acted on; empty: none
    std::string childCommandLine; // everything after "--", exactly as given
};

// Reads the driver's own options from its whole command line (as GetCommandLineA gives it):
//   testdriver.exe [--script FILE] [--transcript FILE] [--timeout SECONDS] [--grace SECONDS]
//                  [--pictures FOLDER] -- <program> [args...]
// Returns an error text, or "" on success.
std::string ParseDriverCommandLine(const std::string& commandLine, DriverOptions& options);

extern const char kDriverUsage[];

}  // namespace testdriver
