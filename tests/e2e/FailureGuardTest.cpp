// The installation's failure guard as an administrator meets it: what a failed run writes to the
// log, and a product with a key distribution file installed silently.
#include "ProductFixture.h"
#include "SetupRun.h"

#include "e2esupport/DriverRun.h"
#include "e2esupport/Registry.h"
#include "e2esupport/TextFiles.h"
#include "e2esupport/WindowsPath.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>

namespace e2e {
namespace {

std::string HexCode(DWORD code)
{
    char text[16];
    std::snprintf(text, sizeof text, "%lX", static_cast<unsigned long>(code));
    return text;
}

// The lines from "ERROR CODE = " on, up to the rollback's first line.
std::string ErrorLines(const std::string& log)
{
    const size_t from = log.find("ERROR CODE = ");
    return from == std::string::npos ? std::string() : log.substr(from, 160);
}

class FailureGuard : public InstallBase {};

TEST_F(FailureGuard, TheLogNamesTheCodeAndItsTextInTheNextLine)
{
    struct {
        const char* name;
        void (*spoil)(const Distribution& dist, const ScratchFolder& target);
        DWORD code;
    } const cases[] = {
        {"a source file is missing",
         [](const Distribution& dist, const ScratchFolder&) { DeleteFileA(dist.PathOf("Core\\core.dat").c_str()); },
         ERROR_FILE_NOT_FOUND},
        {"a folder stands where a file is to go",
         [](const Distribution&, const ScratchFolder& target) { target.CreateFolder("Gate\\Core\\core.cfg"); },
         ERROR_ACCESS_DENIED},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DeleteFailedRunsLog();
        Distribution dist;
        ScratchFolder target("target");
        WriteProduct(dist);
        c.spoil(dist, target);
        dist.Text("silent.ini", Instructions(1));
        const std::string destination = target.PathOf("Gate");
        SetupResult r = RunSetup(dist.SetupExe(), "-w -d " + Quote(destination) + " -a silent.ini",
                                 "match \"" + std::string(texts::kInstallationError) + "\" press OK\ndefault press No");
        EXPECT_EQ(r.exitCode, static_cast<int>(c.code)) << r.driver.transcriptText;
        const std::string log = FailedRunsLog();
        const std::string text = SystemErrorText(c.code);
        ASSERT_FALSE(text.empty()) << "the prefix has no text for " << c.code;
        // The system's text ends its own line (the log's line end follows it).
        EXPECT_NE(log.find("ERROR : Error occured, installation breaked.\r\nERROR CODE = " + HexCode(c.code) +
                           "\r\nERROR STRING = " + text + "\r"),
                  std::string::npos)
            << "expected the text \"" << text << "\":\n"
            << ErrorLines(log);
        EXPECT_EQ(FileOrMissing(destination + "\\readme.txt"), "<missing>") << "rolled back";
        EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, kProductKey));
    }
}

// A silent run has no page to take an identifier and a password, so no user is identified and no
// key file is written, whatever the store is like; the store must not break the installation.
TEST_F(FailureGuard, ADeclaredKeyStoreLeavesASilentInstallationWhole)
{
    const std::string mkstore = ToWindowsPath(E2E_GUARD_MKSTORE);
    struct {
        const char* name;
        bool good;
        const char* bytes;  // for a store not built by mkstore; null: no base.dst at all
    } const cases[] = {
        {"no base.dst beside the setup", false, nullptr},
        {"a base.dst that is no compound file", false, "not a compound file"},
        {"a good base.dst", true, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DeleteRegistryTree(HKEY_LOCAL_MACHINE, kProductKey);
        Distribution dist;
        ScratchFolder target("target");
        WriteProduct(dist, "", "StoreHouse=\r\n");
        if (c.good) {
            dist.Text("users.txt", "Ivanov, Secret-1, ivanov.key, " + std::string(76, 'a') + "\r\n");
            const ProgramRun built = RunWatched(Quote(mkstore) + " " + Quote(dist.PathOf("users.txt")) + " " +
                                                Quote(dist.PathOf("base.dst")));
            ASSERT_EQ(built.error, "");
            ASSERT_EQ(built.exitCode, 0) << "mkstore";
            ASSERT_TRUE(FileExists(dist.PathOf("base.dst")));
            DeleteFileA(dist.PathOf("users.txt").c_str());
        } else if (c.bytes) {
            dist.Bytes("base.dst", c.bytes);
        }
        dist.Text("silent.ini", Instructions(1));
        const std::string destination = target.PathOf("Gate");
        SetupResult r = RunSetup(dist.SetupExe(), "-w -d " + Quote(destination) + " -a silent.ini", kAnswerAll);
        ASSERT_EQ(r.exitCode, 0) << r.driver.transcriptText << FailedRunsLog();
        EXPECT_EQ(FileOrMissing(destination + "\\Core\\core.dat"), ProductFiles::kCoreData);
        EXPECT_EQ(FileOrMissing(destination + "\\ivanov.key"), "<missing>");
        for (const auto& file : Snapshot(destination))
            EXPECT_EQ(file.first.find(".key"), std::string::npos) << file.first;
        EXPECT_EQ(RecordValue("InstalledComponents"), ",setup.inf,core.inf,client.inf,tools.inf,");
    }
}

}  // namespace
}  // namespace e2e
