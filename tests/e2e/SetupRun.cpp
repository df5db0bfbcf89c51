/*
 * Builds throwaway distributions around a copy of the setup program, runs that copy under the test
 * driver and reads the logs it leaves. A test fills a Distribution first and then passes its
 * SetupExe() to RunSetup, which reports driver errors, timeouts and crashes itself. Script and log
 * text is UTF-8 in the tests and cp1251 on disk, converted on the way in and out.
 */
#include "SetupRun.h"

#include "e2esupport/TestArguments.h"
#include "e2esupport/TextFiles.h"

#include <windows.h>

#include <gtest/gtest.h>

namespace e2e {

Distribution::Distribution() : m_folder("dist")
{
    std::string setup = BinaryPath("setup");
    // Non-fatal checks, because googletest's fatal ones cannot be used in a constructor.
    EXPECT_FALSE(setup.empty()) << "pass --setup=<path of setup.exe>";
    EXPECT_TRUE(CopyFileA(setup.c_str(), SetupExe().c_str(), FALSE)) << setup;
}

void Distribution::Script(const std::string& name, const std::string& body) const
{
    // Every script gets this header, so a test that needs a malformed one writes it with Bytes.
    EXPECT_TRUE(m_folder.WriteText(name, "[Version]\r\nSignature=\"$Windows NT$\"\r\n" + body, Encoding::Cp1251));
}

void Distribution::Text(const std::string& relative, const std::string& utf8) const
{
    EXPECT_TRUE(m_folder.WriteText(relative, utf8, Encoding::Cp1251));
}

void Distribution::Bytes(const std::string& relative, const std::string& bytes) const
{
    EXPECT_TRUE(m_folder.WriteBytes(relative, bytes));
}

std::string Quote(const std::string& path) { return "\"" + path + "\""; }

SetupResult RunSetup(const std::string& setupExe, const std::string& arguments, const std::string& script,
                     const std::string& workingFolder, double timeoutSeconds)
{
    DriverRequest request;
    request.driverPath = BinaryPath("testdriver");
    // The path is quoted so that spaces in it do not split the command line.
    request.commandLine = Quote(setupExe) + (arguments.empty() ? "" : " " + arguments);
    request.script = script;
    request.timeoutSeconds = timeoutSeconds;
    request.graceSeconds = 0.5;
    request.workingFolder = workingFolder;
    SetupResult result;
    result.driver = RunTestDriver(request);
    EXPECT_EQ(result.driver.error, "");
    EXPECT_FALSE(result.driver.timedOut) << result.driver.transcriptText;
    // Under Wine a crash reports exit code 0: without this a crashed run would pass for success.
    EXPECT_FALSE(result.driver.crashed) << "setup.exe crashed: " << result.driver.crash << "\n"
                                        << result.driver.transcriptText;
    result.exitCode = result.driver.exitCode;
    return result;
}

namespace {
std::string WindowsFolder()
{
    char folder[MAX_PATH] = "";
    GetWindowsDirectoryA(folder, MAX_PATH);
    return folder;
}
} // namespace

std::string ReadAnsiText(const std::string& path)
{
    auto bytes = ReadFileBytes(path);
    // A missing file and an empty one both give an empty string.
    return bytes ? Cp1251ToUtf8(*bytes) : std::string();
}

std::string FailedRunsLog() { return ReadAnsiText(WindowsFolder() + "\\MorvalenSetup.log"); }

void DeleteFailedRunsLog() { DeleteFileA((WindowsFolder() + "\\MorvalenSetup.log").c_str()); }

} // namespace e2e
