/*
 * Runs programs under a crash watch and turns what happened into plain result structs for the
 * tests. RunWatched does the launching, waiting and killing; RunAndWait reduces its result to an
 * optional exit code, while RunTestDriver uses it to launch the driver itself. RunTestDriver
 * passes data through files in a work folder: the answer script goes in before the launch, and the
 * transcript is read back and parsed after the driver ends. The last two functions search and
 * print the parsed boxes.
 */
#include "DriverRun.h"

#include "ScratchFolder.h"
#include "TestArguments.h"
#include "TextFiles.h"
#include "WindowsPath.h"
#include "testdriver/WatchedProgram.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>

namespace e2e {

namespace {

// Gives three decimals, so 0.5 becomes "0.500" on the driver's command line.
std::string FormatSeconds(double seconds)
{
    char buffer[32];
    snprintf(buffer, sizeof buffer, "%.3f", seconds);
    return buffer;
}

}  // namespace

std::string CrashWitnessProgram()
{
    if (std::optional<std::string> path = FindTestArgument("testdriver"))
        return ToWindowsPath(*path);
    return ToWindowsPath(E2E_TESTDRIVER_PATH);
}

ProgramRun RunWatched(const std::string& commandLine, unsigned timeoutMs, const std::string& workingFolder,
                      DWORD creationFlags)
{
    ProgramRun run;
    testdriver::WatchedProgram program(CrashWitnessProgram());
    // Checked before the start, so nothing is launched when a crash could go unnoticed; started
    // stays false and error says why.
    if (!program.WatchError().empty()) {
        run.error = "crashes cannot be watched: " + program.WatchError();
        return run;
    }
    DWORD error = 0;
    if (!program.Start(commandLine, workingFolder, error, creationFlags)) {
        run.error = "cannot start " + commandLine + ", error " + std::to_string(error);
        return run;
    }
    run.started = true;
    if (WaitForSingleObject(program.Process(), timeoutMs) != WAIT_OBJECT_0) {
        // This path returns before the crash and exit code are read, so exitCode keeps its 0 and
        // means nothing when timedOut is set.
        run.timedOut = true;
        TerminateProcess(program.Process(), 1);
        // TerminateProcess only requests the end, so wait up to five seconds for the process to
        // go.
        WaitForSingleObject(program.Process(), 5000);
        return run;
    }
    run.crash = program.Crash();
    DWORD code = 0;
    GetExitCodeProcess(program.Process(), &code);
    // Codes above 0x7FFFFFFF become negative: 0xC0000005 reads as -1073741819.
    run.exitCode = static_cast<int>(code);
    return run;
}

std::optional<int> RunAndWait(const std::string& commandLine, unsigned timeoutMs, const std::string& workingFolder)
{
    const ProgramRun run = RunWatched(commandLine, timeoutMs, workingFolder);
    if (run.crash) {
        // ADD_FAILURE does not stop the test, so the caller goes on and must handle the empty
        // result.
        ADD_FAILURE() << commandLine << " crashed: " << testdriver::CrashText(*run.crash);
        return std::nullopt;
    }
    if (!run.started || run.timedOut)
        return std::nullopt;
    return run.exitCode;
}

DriverResult RunTestDriver(const DriverRequest& request)
{
    DriverResult result;
    ScratchFolder work("e2edriver");
    if (!work.IsValid()) {
        result.error = "cannot create a work folder";
        return result;
    }
    const std::string scriptPath = work.PathOf("answers.txt");
    const std::string transcriptPath = work.PathOf("transcript.txt");
    if (!WriteTextFile(scriptPath, request.script)) {
        result.error = "cannot write " + scriptPath;
        return result;
    }
    // The program's command line is appended as it is: it is already quoted, and quoting it again
    // would make it one single argument.
    const std::string commandLine = QuoteArgument(request.driverPath) + " --script " + QuoteArgument(scriptPath) +
                                    " --transcript " + QuoteArgument(transcriptPath) + " --timeout " +
                                    FormatSeconds(request.timeoutSeconds) + " --grace " +
                                    FormatSeconds(request.graceSeconds) +
                                    (request.picturesFolder.empty()
                                         ? std::string()
                                         : " --pictures " + QuoteArgument(request.picturesFolder)) +
                                    " -- " + request.commandLine;
    // The default of 120 seconds gives 150000 ms, leaving the driver 30 seconds past its own limit
    // to finish before it is killed.
    const unsigned waitMs = static_cast<unsigned>((request.timeoutSeconds + 30) * 1000);
    const ProgramRun driver = RunWatched(commandLine, waitMs, request.workingFolder);
    if (!driver.started || driver.timedOut || driver.crash) {
        result.error = !driver.started ? driver.error
                       : driver.crash  ? "the driver itself crashed: " + testdriver::CrashText(*driver.crash)
                                       : "the driver did not end: " + commandLine;
        return result;
    }
    result.exitCode = driver.exitCode;
    // This is the driver reporting that the program ran out of time; a driver that itself overran
    // was returned as an error above.
    result.timedOut = driver.exitCode == kDriverTimeout;
    if (std::optional<std::string> text = ReadFileBytes(transcriptPath))
        result.transcriptText = *text;
    else
        result.error = "no transcript from " + commandLine;
    std::string parseError;
    // An earlier "no transcript" error is kept, since parsing the empty text would only hide the
    // real cause.
    if (!testdriver::ParseTranscript(result.transcriptText, result.transcript, &parseError) && result.error.empty())
        result.error = "unreadable transcript: " + parseError;
    // Either sign is enough: the exit code alone would do, the line says what happened.
    result.crashed = driver.exitCode == kDriverCrash || result.transcript.crash.has_value();
    if (result.transcript.crash)
        result.crash = testdriver::CrashText(*result.transcript.crash);
    else if (result.crashed)
        result.crash = "the driver's exit code says so, the transcript has no crash line";
    return result;
}

// The pointers refer into transcript.boxes, so the transcript must outlive them unchanged. An
// empty substring matches every box.
std::vector<const TranscriptBox*> BoxesContaining(const Transcript& transcript, const std::string& substring)
{
    std::vector<const TranscriptBox*> boxes;
    for (const TranscriptBox& box : transcript.boxes)
        if (box.caption.find(substring) != std::string::npos || box.text.find(substring) != std::string::npos)
            boxes.push_back(&box);
    return boxes;
}

std::string DescribeButtons(const TranscriptBox& box)
{
    std::string s;
    // The separator is skipped only for the first button, as s is never empty after it.
    for (const TranscriptButton& b : box.buttons)
        s += (s.empty() ? "" : "|") + std::to_string(b.id) + ":" + b.text;
    return s;
}

}  // namespace e2e
