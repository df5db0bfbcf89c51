// Unattended runs (-q with -a): no box is ever shown, each question is answered by its default
// button, and the log says what was answered.
#include "ProductFixture.h"
#include "SetupRun.h"

#include "e2esupport/Registry.h"
#include "e2esupport/TestArguments.h"
#include "e2esupport/TextFiles.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <thread>

namespace e2e {
namespace {

const char kInstallationErrorAnswer[] = "Answered OK to: В ходе инсталляции возникла ошибка.";
const char kUserFilesAnswer[] = "Answered No to: Внимание: в папке с программой остались файлы";

size_t CountOf(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

class Unattended : public InstallBase {};

TEST_F(Unattended, FailedFirstInstallationRollsBackWithoutABox)
{
    struct Case {
        const char* name;
        const char* arguments;
        bool boxes;
    } cases[] = {
        {"unattended", " -q", false},
        // The same run without -q shows its boxes: the driver sees them.
        {"attended", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DeleteFailedRunsLog();
        m_destination = m_target.PathOf(std::string("Gate ") + c.name);
        WriteProduct(m_dist);
        ASSERT_TRUE(m_target.WriteBytes(std::string("Gate ") + c.name + "\\user.txt", "the user's file"));
        auto before = Snapshot(m_destination);
        DeleteFileA(m_dist.PathOf("Client\\client.dat").c_str());
        SetupResult r = InstallFirst(Instructions(1),
                                     "match \"" + std::string(texts::kInstallationError) + "\" press OK\ndefault press No",
                                     c.arguments);
        EXPECT_EQ(r.exitCode, 2) << r.driver.transcriptText << FailedRunsLog();
        if (c.boxes) {
            EXPECT_EQ(r.Boxes(texts::kInstallationError).size(), 1u) << r.driver.transcriptText;
            EXPECT_EQ(r.Boxes(texts::kUserFilesLeft).size(), 1u) << r.driver.transcriptText;
        } else {
            EXPECT_TRUE(r.driver.transcript.boxes.empty()) << r.driver.transcriptText;
            EXPECT_TRUE(r.driver.transcript.windows.empty()) << r.driver.transcriptText;
        }
        // Rolled back either way; the default No keeps the user's file.
        auto after = Snapshot(m_destination);
        // The queue made folders for the components' files; the No keeps what is there.
        for (const char* folder : {"Client\\", "Core\\", "Tools\\"})
            after.erase(folder);
        EXPECT_EQ(after, before);
        EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, kProductKey));
        std::string log = FailedRunsLog();
        EXPECT_NE(log.find("ERROR CODE = 2\r\n"), std::string::npos) << log;
        EXPECT_NE(log.find(kInstallationErrorAnswer), std::string::npos) << log;
        EXPECT_NE(log.find(kUserFilesAnswer), std::string::npos) << log;
        EXPECT_NE(log.find("ExitCode = 2"), std::string::npos) << log;
    }
}

TEST_F(Unattended, RemovalShowsNoBoxAndEndsWithZero)
{
    WriteProduct(m_dist);
    ASSERT_EQ(InstallFirst(Instructions(1), kAnswerAll, " -q").exitCode, 0) << FailedRunsLog();
    ASSERT_TRUE(WriteBytes(Product("user notes.txt"), "mine"));
    SetupResult r = Maintain(Instructions(64), "default press Yes", " -q");
    EXPECT_EQ(r.exitCode, 0) << r.driver.transcriptText << FailedRunsLog();
    EXPECT_TRUE(r.driver.transcript.boxes.empty()) << r.driver.transcriptText;
    EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, kProductKey));
    EXPECT_EQ(FileOrMissing(Product("Core\\core.dat")), "<missing>");
    // The leftover question's default is No: the user's file stays, whatever the script says.
    EXPECT_EQ(FileOrMissing(Product("user notes.txt")), "mine");
}

TEST_F(Unattended, AnotherSetupIsWaitedForWithoutABox)
{
    WriteProduct(m_dist);
    HANDLE held = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    ASSERT_TRUE(held);
    // The other setup holds the mutex for a few seconds, then ends.
    std::thread other([held] {
        HANDLE mutex = CreateMutexA(nullptr, TRUE, "MainMutexMorvalenSetup");
        SetEvent(held);
        Sleep(5000);
        if (mutex) {
            ReleaseMutex(mutex);
            CloseHandle(mutex);
        }
    });
    WaitForSingleObject(held, INFINITE);
    CloseHandle(held);
    SetupResult r = InstallFirst(Instructions(1), "default press Cancel", " -q");
    other.join();
    EXPECT_EQ(r.exitCode, 0) << r.driver.transcriptText << FailedRunsLog();
    EXPECT_TRUE(r.driver.transcript.boxes.empty()) << r.driver.transcriptText;
    EXPECT_EQ(FileOrMissing(Product("Core\\core.dat")), ProductFiles::kCoreData);
    std::string log = ReadAnsiText(Product("Setup.log"));
    // Retry at once, then once a second until the other one has gone.
    EXPECT_GE(CountOf(log, "Answered Retry to: Внимание. Обнаружена другая программа установки."), 2u) << log;
}

TEST_F(Unattended, WithoutSilentModeNothingIsShownAndTheRunEndsWith1223)
{
    WriteProduct(m_dist);
    for (const char* arguments : {"-w -q", "-w -q -a", "-q -u"}) {
        SCOPED_TRACE(arguments);
        DeleteFailedRunsLog();
        SetupResult r = RunSetup(m_dist.SetupExe(), arguments, "default press OK");
        EXPECT_EQ(r.exitCode, 1223) << r.driver.transcriptText;
        EXPECT_TRUE(r.driver.transcript.boxes.empty()) << r.driver.transcriptText;
        std::string log = FailedRunsLog();
        EXPECT_NE(log.find("Option -q needs -a <file>"), std::string::npos) << log;
        EXPECT_NE(log.find("Answered OK to: Setup command line parameters :"), std::string::npos) << log;
        EXPECT_EQ(log.find("Starting Interactive Setup"), std::string::npos) << log;
    }
}

TEST_F(Unattended, UsageShowsTheOption)
{
    WriteProduct(m_dist);
    SetupResult r = RunSetup(m_dist.SetupExe(), "-w -h -q", "default press OK");
    EXPECT_EQ(r.exitCode, 1223);
    ASSERT_EQ(r.driver.transcript.boxes.size(), 1u) << r.driver.transcriptText;
    EXPECT_NE(r.driver.transcript.boxes[0].text.find(
                  "\n    -q             \t: With -a: don't show messages, answer each by its default button\n"),
              std::string::npos)
        << r.driver.transcript.boxes[0].text;
}

// The distribution comes from a self-extracting program that has gone: the disk prompt is answered
// Cancel without being shown.
TEST_F(Unattended, MissingExtractorIsNotAskedForAndEndsWith1223)
{
    WriteProduct(m_dist);
    std::string extractor = BinaryPath("extractor");
    ASSERT_FALSE(extractor.empty()) << "pass --extractor=<path>";
    ASSERT_TRUE(CopyFileA(extractor.c_str(), m_dist.PathOf("dist.exe").c_str(), FALSE));
    m_dist.Text("silent.ini", Instructions(1, "setup.inf\r\ncore.inf\r\n"));
    SetupResult installed = RunSetup(m_dist.SetupExe(),
                                     "-w -q -d " + Quote(m_destination) + " -e " + Quote(m_dist.PathOf("dist.exe")) +
                                         " -a silent.ini",
                                     kAnswerAll);
    ASSERT_EQ(installed.exitCode, 0) << installed.driver.transcriptText << FailedRunsLog();
    ASSERT_TRUE(DeleteFileA(m_dist.PathOf("dist.exe").c_str()));

    SetupResult r = Maintain(Instructions(16, "setup.inf\r\ncore.inf\r\ntools.inf\r\n"), "default press OK", " -q");
    EXPECT_EQ(r.exitCode, 1223) << r.driver.transcriptText;
    EXPECT_TRUE(r.driver.transcript.boxes.empty()) << r.driver.transcriptText;
    EXPECT_EQ(FileOrMissing(Product("Tools\\tool.txt")), "<missing>");
    EXPECT_EQ(RecordValue("InstalledComponents"), ",setup.inf,core.inf,");
    std::string log = FailedRunsLog();
    EXPECT_NE(log.find("Can't run \"" + m_dist.PathOf("dist.exe") + "\" (error 2)"), std::string::npos) << log;
    EXPECT_NE(log.find("Answered Cancel to: Insert disk"), std::string::npos) << log;
}

} // namespace
} // namespace e2e
