// DLLs that someone put into the distribution beside setup.exe, under the names of system DLLs:
// none of them may run code in setup's process. The runs here make Wine's loader prefer a DLL
// in the program's folder (as Windows' does for every DLL that is not a KnownDLL), and a
// stand-in DLL leaves a marker whenever it is loaded.
#include "ProductFixture.h"
#include "SetupRun.h"

#include "base/Handles.h"
#include "e2esupport/Registry.h"
#include "e2esupport/ScratchFolder.h"
#include "e2esupport/TestArguments.h"
#include "e2esupport/TextFiles.h"
#include "e2esupport/WindowsPath.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace e2e {
namespace {

// DLLs that setup.exe uses and DLLs that those load. version.dll and imm32.dll are among them
// under Wine only because Wine's user32 imports the one and loads the other by name as the
// process starts: so setup.exe binds user32 late too, after the DLL search is restricted.
const char* const kPlantedNames[] = {"comctl32.dll", "setupapi.dll", "version.dll",
                                     "shlwapi.dll",  "uxtheme.dll",  "imm32.dll"};

// Where the loader of every program named setup.exe is told to prefer a DLL in the program's
// folder. Wine takes WINEDLLOVERRIDES from the environment it was started with, never from a
// Windows parent's, so the per-program overrides of the prefix's registry say it instead.
const char kSetupProgramKey[] = "Software\\Wine\\AppDefaults\\setup.exe";
const std::string kOverridesKey = std::string(kSetupProgramKey) + "\\DllOverrides";

// "comctl32" for "comctl32.dll", as the overrides name a DLL.
std::string ModuleName(const std::string& fileName) { return fileName.substr(0, fileName.rfind('.')); }

class DllPlanting : public InstallBase {
protected:
    void SetUp() override
    {
        InstallBase::SetUp();
        ASSERT_TRUE(m_markers.IsValid());
        ASSERT_TRUE(SetEnvironmentVariableA("PLANTED_DLL_MARKERS", m_markers.Path().c_str()));
        for (const char* name : kPlantedNames)
            ASSERT_TRUE(WriteRegistryString(HKEY_CURRENT_USER, kOverridesKey, ModuleName(name), "native,builtin"));
    }
    void TearDown() override
    {
        DeleteRegistryTree(HKEY_CURRENT_USER, kSetupProgramKey);
        SetEnvironmentVariableA("PLANTED_DLL_MARKERS", nullptr);
        InstallBase::TearDown();
    }

    // Copies of the stand-in DLL under every planted name into `folder`.
    static void Plant(const std::string& folder)
    {
        const std::string planted = BinaryPath("planted");
        ASSERT_FALSE(planted.empty()) << "pass --planted=<path of planted.dll>";
        for (const char* name : kPlantedNames)
            ASSERT_TRUE(CopyFileA(planted.c_str(), JoinPath(folder, name).c_str(), FALSE)) << planted << " as " << name;
    }

    // The planted DLLs that were loaded, each with the programs that loaded it (a line each).
    std::map<std::string, std::string> LoadedPlantedDlls() const
    {
        std::map<std::string, std::string> loaded;
        const std::string suffix = ".loaded";
        WIN32_FIND_DATAA entry;
        UniqueFindHandle find(FindFirstFileA(m_markers.PathOf("*" + suffix).c_str(), &entry));
        if (!find)
            return loaded;
        do {
            std::string name = entry.cFileName;
            loaded[name.substr(0, name.size() - suffix.size())] = ReadAnsiText(m_markers.PathOf(name));
        } while (FindNextFileA(find.get(), &entry));
        return loaded;
    }

    std::string DescribeLoadedPlantedDlls() const
    {
        std::string text;
        for (const auto& [name, programs] : LoadedPlantedDlls())
            text += name + " loaded by " + programs;
        return text;
    }

    ScratchFolder m_markers{"markers"};
};

// Without this the other tests would prove nothing: a program named setup.exe that imports
// these DLLs the usual way, started as setup.exe is, gets every planted copy.
TEST_F(DllPlanting, TheLoaderOfTheseRunsPrefersPlantedDlls)
{
    ScratchFolder folder("probe");
    const std::string probeSource = BinaryPath("plantprobe");
    ASSERT_FALSE(probeSource.empty()) << "pass --plantprobe=<path of plantprobe.exe>";
    const std::string probe = folder.PathOf("setup.exe");
    ASSERT_TRUE(CopyFileA(probeSource.c_str(), probe.c_str(), FALSE)) << probeSource;
    Plant(folder.Path());

    SetupResult r = RunSetup(probe, "", kAnswerAll);
    EXPECT_EQ(r.exitCode, 0) << r.driver.transcriptText;

    std::map<std::string, std::string> loaded = LoadedPlantedDlls();
    for (const char* name : kPlantedNames) {
        ASSERT_EQ(loaded.count(name), 1u) << name << " was not taken from the program's folder";
        EXPECT_NE(loaded[name].find(probe), std::string::npos) << name << ": " << loaded[name];
    }
}

TEST_F(DllPlanting, HelpRunLoadsNoPlantedDll)
{
    WriteProduct(m_dist);
    Plant(m_dist.Path());

    SetupResult r = RunSetup(m_dist.SetupExe(), "-w -h", kAnswerAll);

    EXPECT_EQ(DescribeLoadedPlantedDlls(), "");
    EXPECT_EQ(r.exitCode, 1223) << r.driver.transcriptText;
    ASSERT_EQ(r.driver.transcript.boxes.size(), 1u) << r.driver.transcriptText;
    EXPECT_EQ(r.driver.transcript.boxes[0].caption, "Help");
    EXPECT_EQ(r.driver.transcript.boxes[0].text.substr(0, 33), "Setup command line parameters :\n\n");
}

TEST_F(DllPlanting, SilentInstallationLoadsNoPlantedDll)
{
    WriteProduct(m_dist);
    Plant(m_dist.Path());

    // The scripts, the file queue and the setup copy go through the delay-loaded DLLs.
    SetupResult r = InstallFirst(Instructions(1));

    EXPECT_EQ(DescribeLoadedPlantedDlls(), "");
    ASSERT_EQ(r.exitCode, 0) << r.driver.transcriptText << FailedRunsLog();
    EXPECT_TRUE(r.driver.transcript.boxes.empty()) << r.driver.transcriptText;
    EXPECT_EQ(FileOrMissing(Product("readme.txt")), "readme\r\n");
    EXPECT_EQ(FileOrMissing(Product("Core\\core.dat")), ProductFiles::kCoreData);
    EXPECT_EQ(FileOrMissing(Product("Client\\client.dat")), ProductFiles::kClientData);
    EXPECT_EQ(FileOrMissing(Product("Setup.exe")), FileOrMissing(m_dist.SetupExe()));
    EXPECT_EQ(RecordValue("InstalledComponents"), ",setup.inf,core.inf,client.inf,tools.inf,");
    // None of the planted DLLs went into the product.
    for (const char* name : kPlantedNames)
        EXPECT_EQ(FileOrMissing(Product(name)), "<missing>") << name;
}

// The other side of binding by full path: a system DLL that cannot be loaded from the system
// folder is never looked for elsewhere, and the run ends with a message, not a crash.
TEST_F(DllPlanting, UnloadableSystemDllEndsTheRunWithAMessage)
{
    WriteProduct(m_dist);
    Plant(m_dist.Path());
    // Wine refuses to load a DLL whose override is empty.
    ASSERT_TRUE(WriteRegistryString(HKEY_CURRENT_USER, kOverridesKey, "comctl32", ""));

    SetupResult r = RunSetup(m_dist.SetupExe(), "-w -h", kAnswerAll);

    EXPECT_EQ(DescribeLoadedPlantedDlls(), "");
    EXPECT_EQ(r.exitCode, ERROR_MOD_NOT_FOUND) << r.driver.transcriptText;
    ASSERT_EQ(r.driver.transcript.boxes.size(), 1u) << r.driver.transcriptText;
    const TranscriptBox& box = r.driver.transcript.boxes[0];
    std::string text = box.text;
    CharLowerBuffA(&text[0], static_cast<DWORD>(text.size()));
    EXPECT_EQ(text.find("can't load comctl32.dll from "), 0u) << box.text;
    EXPECT_NE(text.find("(error 126)!"), std::string::npos) << box.text;
    EXPECT_EQ(box.icon, "error");
}

} // namespace
} // namespace e2e
