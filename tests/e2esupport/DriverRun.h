#pragma once
#include "testdriver/Transcript.h"

#include <windows.h>

#include <optional>

#include <string>
#include <vector>

namespace e2e {

using testdriver::Transcript;
using testdriver::TranscriptBox;
using testdriver::TranscriptButton;
using testdriver::TranscriptControl;
using testdriver::TranscriptItem;
using testdriver::TranscriptWindow;

// One run of a program under the test driver.
struct DriverRequest {
    std::string driverPath;        // testdriver.exe, a Windows path (BinaryPath("testdriver"))
    std::string commandLine;       // the program and its arguments, quoted as a shell would
    std::string script;            // answer rules, UTF-8 (see the driver's AnswerScript.h)
    double timeoutSeconds = 120;
    double graceSeconds = 1;
    std::string workingFolder;     // empty: the test's own
    std::string picturesFolder;    // a picture of every box goes there (the driver's --pictures); empty: none
};

struct DriverResult {
    int exitCode = 0;              // the program's, or the driver's own (kTimeout, ...)
    bool timedOut = false;
    bool crashed = false;          // the program died of an exception nobody handled
    std::string crash;             // then what and where, as the transcript's "crash:" line says
    std::string transcriptText;    // UTF-8, as the driver wrote it
    Transcript transcript;
    std::string error;             // why the driver could not be run or its transcript not read
};

// The driver's exit codes of its own, as signed values.
const int kDriverTimeout = 0x7FFF0001;
const int kDriverUsageError = 0x7FFF0002;
const int kDriverStartFailed = 0x7FFF0003;
const int kDriverCrash = 0x7FFF0004;

// Runs the driver and waits for it (a little longer than its own timeout).
DriverResult RunTestDriver(const DriverRequest& request);

// One program run to its end under the driver's crash watch, which sees the crash the exit code
// hides (under Wine a crashed program reports 0); the driver named by --testdriver=<path>, else
// the build's own, is the crash witness.
struct ProgramRun {
    bool started = false;
    bool timedOut = false;         // still running at the limit: it was ended then
    int exitCode = 0;
    std::optional<testdriver::TranscriptCrash> crash;
    std::string error;             // why it did not start
};
// The driver, which is also the crash witness (testdriver/CrashWitness.h) of programs the tests
// start themselves (testdriver/WatchedProgram.h).
std::string CrashWitnessProgram();

ProgramRun RunWatched(const std::string& commandLine, unsigned timeoutMs = 120000,
                      const std::string& workingFolder = std::string(), DWORD creationFlags = 0);

// Starts a command line, waits up to `timeoutMs` and gives its exit code; nothing when it cannot be
// started or does not end in time. A crash fails the test and gives nothing either.
std::optional<int> RunAndWait(const std::string& commandLine, unsigned timeoutMs = 120000,
                              const std::string& workingFolder = std::string());

// The boxes whose caption or text contains `substring`.
std::vector<const TranscriptBox*> BoxesContaining(const Transcript& transcript, const std::string& substring);
// "4:Повтор|2:Отмена" (handy in test messages).
std::string DescribeButtons(const TranscriptBox& box);

}  // namespace e2e
