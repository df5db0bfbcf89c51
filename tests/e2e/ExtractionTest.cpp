// An add/remove run of a product installed from a self-extracting distribution: the distribution
// is unpacked again for the components being added.
#include "ProductFixture.h"
#include "SetupRun.h"

#include "e2esupport/Registry.h"
#include "e2esupport/TestArguments.h"
#include "e2esupport/TextFiles.h"

#include <windows.h>

#include <gtest/gtest.h>

namespace e2e {
namespace {

class Extraction : public ::testing::Test {
protected:
    void SetUp() override
    {
        DeleteFailedRunsLog();
        DeleteRegistryTree(HKEY_LOCAL_MACHINE, kProductKey);
        m_destination = m_target.PathOf("Gate");
        WriteProduct(m_dist);
        // The extractor unpacks the product's files; its copy of the tool differs from the medium's.
        std::string extractor = BinaryPath("extractor");
        ASSERT_FALSE(extractor.empty()) << "pass --extractor=<path>";
        ASSERT_TRUE(CopyFileA(extractor.c_str(), m_dist.PathOf("dist.exe").c_str(), FALSE));
        m_dist.Bytes("dist.payload\\Tools\\tool.txt", "tool from the archive\r\n");
        m_dist.Text("silent.ini", Instructions(1, "setup.inf\r\ncore.inf\r\n"));
        SetupResult r = RunSetup(m_dist.SetupExe(),
                                 "-w -d " + Quote(m_destination) + " -e " + Quote(m_dist.PathOf("dist.exe")) +
                                     " -a silent.ini",
                                 "default press OK");
        ASSERT_EQ(r.exitCode, 0) << r.driver.transcriptText << FailedRunsLog();
        ASSERT_EQ(RecordValue("ExtractorPath"), m_dist.PathOf("dist.exe"));
        m_dist.Text("addtools.ini", Instructions(16, "setup.inf\r\ncore.inf\r\ntools.inf\r\n"));
    }
    void TearDown() override { DeleteRegistryTree(HKEY_LOCAL_MACHINE, kProductKey); }

    SetupResult AddTools(const std::string& script)
    {
        return RunSetup(m_destination + "\\Setup.exe", "-w -a addtools.ini", script);
    }

    Distribution m_dist;
    ScratchFolder m_target{"target"};
    std::string m_destination;
};

TEST_F(Extraction, AddedComponentsComeFromTheUnpackedDistribution)
{
    SetupResult r = AddTools("default press OK");
    ASSERT_EQ(r.exitCode, 0) << r.driver.transcriptText << FailedRunsLog();
    EXPECT_EQ(FileOrMissing(m_destination + "\\Tools\\tool.txt"), "tool from the archive\r\n");
    EXPECT_EQ(RecordValue("InstalledComponents"), ",setup.inf,core.inf,tools.inf,");
    std::string log = ReadAnsiText(m_destination + "\\Setup.log");
    EXPECT_NE(log.find("Try to run \"" + m_dist.PathOf("dist.exe") + " -x:\""), std::string::npos) << log;
    EXPECT_NE(log.find("Success, return value = 1"), std::string::npos) << log;
}

TEST_F(Extraction, ExtractorExitCodeZeroEndsTheRunWith1067)
{
    m_dist.Bytes("dist.exitcode", "0");
    SetupResult r = AddTools("default press OK");
    EXPECT_EQ(r.exitCode, 1067) << r.driver.transcriptText;
    EXPECT_EQ(FileOrMissing(m_destination + "\\Tools\\tool.txt"), "<missing>");
    EXPECT_EQ(RecordValue("InstalledComponents"), ",setup.inf,core.inf,");
    EXPECT_NE(FailedRunsLog().find("Success, return value = 0"), std::string::npos);
}

TEST_F(Extraction, MissingExtractorAsksForTheDiskAndCancelEndsWith1223)
{
    ASSERT_TRUE(DeleteFileA(m_dist.PathOf("dist.exe").c_str()));
    SetupResult r = AddTools("default press Cancel");
    EXPECT_EQ(r.exitCode, 1223) << r.driver.transcriptText;
    auto prompts = r.Boxes("Insert disk");
    ASSERT_EQ(prompts.size(), 1u) << r.driver.transcriptText;
    EXPECT_EQ(FileOrMissing(m_destination + "\\Tools\\tool.txt"), "<missing>");
    EXPECT_EQ(RecordValue("InstalledComponents"), ",setup.inf,core.inf,");
}

TEST_F(Extraction, NoComponentToAddMeansNoExtraction)
{
    m_dist.Text("addtools.ini", Instructions(16, "setup.inf\r\ncore.inf\r\n"));
    SetupResult r = AddTools("default press OK");
    EXPECT_EQ(r.exitCode, 0) << r.driver.transcriptText << FailedRunsLog();
    EXPECT_EQ(ReadAnsiText(m_destination + "\\Setup.log").find("Try to run"), std::string::npos);
}

} // namespace
} // namespace e2e
