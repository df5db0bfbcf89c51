#include "DriverRun.h"

#include "ScratchFolder.h"
#include "TextFiles.h"
#include "WindowsPath.h"
#include "testdriver/UniqueHandle.h"

#include <windows.h>

#include <cstdio>

namespace e2e {

using testdriver::UniqueKernelObject;

namespace {

std::string FormatSeconds(double seconds)
{
    char buffer[32];
    snprintf(buffer, sizeof buffer, "%.3f", seconds);
    return buffer;
}

}  // namespace

std::optional<int> RunAndWait(const std::string& commandLine, unsigned timeoutMs, const std::string& workingFolder)
{
    std::string mutableLine = commandLine;
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info = {};
    if (!CreateProcessA(nullptr, &mutableLine[0], nullptr, nullptr, FALSE, 0, nullptr,
                        workingFolder.empty() ? nullptr : workingFolder.c_str(), &startup, &info))
        return std::nullopt;
    UniqueKernelObject process(info.hProcess);
    UniqueKernelObject thread(info.hThread);
    if (WaitForSingleObject(process.get(), timeoutMs) != WAIT_OBJECT_0) {
        TerminateProcess(process.get(), 1);
        WaitForSingleObject(process.get(), 5000);
        return std::nullopt;
    }
    DWORD code = 0;
    GetExitCodeProcess(process.get(), &code);
    return static_cast<int>(code);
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
    const std::string commandLine = QuoteArgument(request.driverPath) + " --script " + QuoteArgument(scriptPath) +
                                    " --transcript " + QuoteArgument(transcriptPath) + " --timeout " +
                                    FormatSeconds(request.timeoutSeconds) + " --grace " +
                                    FormatSeconds(request.graceSeconds) + " -- " + request.commandLine;
    const unsigned waitMs = static_cast<unsigned>((request.timeoutSeconds + 30) * 1000);
    std::optional<int> code = RunAndWait(commandLine, waitMs, request.workingFolder);
    if (!code) {
        result.error = "the driver did not start or did not end: " + commandLine;
        return result;
    }
    result.exitCode = *code;
    result.timedOut = *code == kDriverTimeout;
    if (std::optional<std::string> text = ReadFileBytes(transcriptPath))
        result.transcriptText = *text;
    else
        result.error = "no transcript from " + commandLine;
    std::string parseError;
    if (!testdriver::ParseTranscript(result.transcriptText, result.transcript, &parseError) && result.error.empty())
        result.error = "unreadable transcript: " + parseError;
    return result;
}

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
    for (const TranscriptButton& b : box.buttons)
        s += (s.empty() ? "" : "|") + std::to_string(b.id) + ":" + b.text;
    return s;
}

}  // namespace e2e
