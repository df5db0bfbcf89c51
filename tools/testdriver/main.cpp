#include "AnswerScript.h"
#include "CrashWitness.h"
#include "DriverOptions.h"
#include "DriverSession.h"
#include "Transcript.h"
#include "TranscriptFile.h"
#include "UniqueHandle.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

using namespace testdriver;

namespace {

bool ReadWholeFile(const std::string& path, std::string& content)
{
    UniqueFile file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!file)
        return false;
    content.clear();
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(file.get(), buffer, sizeof buffer, &got, nullptr) && got > 0)
        content.append(buffer, got);
    return true;
}

}  // namespace

int main()
{
    // Started by the system for a process that is dying of an exception (see CrashWitness.h).
    if (__argc == 4 && std::string(__argv[1]) == kCrashWitnessSwitch)
        return RunCrashWitness(static_cast<DWORD>(std::strtoul(__argv[2], nullptr, 10)),
                               reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(std::strtoull(__argv[3], nullptr, 10))));
    DriverOptions options;
    const std::string error = ParseDriverCommandLine(GetCommandLineA(), options);
    if (!error.empty()) {
        std::fprintf(stderr, "testdriver: %s\n%s", error.c_str(), kDriverUsage);
        return static_cast<int>(kUsageExitCode);
    }
    // The transcript first, so that a test sees why the driver refused to run.
    TranscriptFile transcript;
    if (!transcript.Open(options.transcriptPath)) {
        std::fprintf(stderr, "testdriver: cannot write the transcript %s\n", options.transcriptPath.c_str());
        return static_cast<int>(kUsageExitCode);
    }
    AnswerScript script;
    if (!options.scriptPath.empty()) {
        std::string text;
        if (!ReadWholeFile(options.scriptPath, text))
            script.errors.push_back("cannot read the script " + options.scriptPath);
        else
            script = ParseAnswerScript(text);
        for (const std::string& e : script.errors) {
            std::fprintf(stderr, "testdriver: %s: %s\n", options.scriptPath.c_str(), e.c_str());
            transcript.Write(FormatNote("script: " + e));
        }
        if (!script.errors.empty()) {
            transcript.Write(FormatExit(static_cast<LONG>(kUsageExitCode)));
            return static_cast<int>(kUsageExitCode);
        }
    }
    DriverSession session(options, std::move(script.rules), transcript);
    return static_cast<int>(session.Run());
}
