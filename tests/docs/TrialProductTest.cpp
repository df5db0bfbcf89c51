// The two-component product of tests/docs/fixtures/trial, written from docs/authoring.md alone:
// checked, installed and removed unattended as the guide's last section does it.
#include "Distributions.h"
#include "GuideText.h"
#include "SetupRun.h"

#include "e2esupport/DriverRun.h"
#include "e2esupport/Registry.h"
#include "e2esupport/TestArguments.h"
#include "e2esupport/TextFiles.h"
#include "e2esupport/WindowsPath.h"

#include <windows.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <algorithm>

namespace docs {
namespace {

using e2e::JoinPath;

// Builds the trial distribution from its fixture folder, installs from it unattended, then removes
// the product with the Setup.exe that the installation left in the product folder. Before the
// first run it checks that the guide really shows the commands used here, so the guide and the
// test cannot drift apart. After each run, files, registry values and shortcuts are compared with
// what the distribution promises. The steps build on each other: the removal needs the installed
// copy, and the final look at the folder and log needs both runs finished.
const char kDistribution[] = "C:\\NotesDistribution";
const char kRecord[] = "Software\\Morvalen\\Setup\\Products\\Morvalen-Notes";
const char kSettings[] = "Software\\Morvalen\\Notes";
const char* const kFiles[] = {"notes-readme.txt", "Viewer\\viewer.txt", "Viewer\\viewer.cfg", "Samples\\first.txt",
                              "Samples\\second.txt"};

// An unreadable file turns into the text "<missing>", so a failed comparison prints that word
// instead of an empty optional being read.
std::string Bytes(const std::string& path) { return e2e::ReadFileBytes(path).value_or("<missing>"); }

// Asks the shell where the folder currently is, then appends the relative path. A failed lookup is
// recorded with its csidl but does not stop the test.
std::string Link(int csidl, const std::string& relative)
{
    char folder[MAX_PATH] = "";
    EXPECT_EQ(SHGetFolderPathA(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, folder), S_OK) << csidl;
    return JoinPath(folder, relative);
}

e2e::SetupResult Unattended(const std::string& setupExe, const std::string& arguments, const std::string& folder)
{
    // The script would press OK on a box, so an unexpected one is answered and recorded in the
    // transcript; the next check then fails the test and prints it.
    e2e::SetupResult r = e2e::RunSetup(setupExe, arguments, "default press OK", folder, 300);
    EXPECT_TRUE(r.driver.transcript.boxes.empty()) << arguments << ":\n" << r.driver.transcriptText;
    return r;
}

TEST(TrialProduct, IsCleanInstallsAndGoesAwayWithoutATrace)
{
    // The runs are the ones the guide's last section shows.
    const std::string guide = RepositoryFile("docs/authoring.md");
    std::vector<std::string> shown = guides::ShownArguments(guide);
    // The search compares whole argument strings, so a guide that adds, drops or reorders a switch
    // fails here.
    for (const char* arguments : {"-a install.ini -q -r", "-a remove.ini -q -r"})
        EXPECT_NE(std::find(shown.begin(), shown.end(), arguments), shown.end()) << "the guide shows no " << arguments;
    const std::string checkLine = std::string("checkdist.exe ") + kDistribution +
                                  " --instructions install.ini --instructions remove.ini";
    // The line breaks on both sides demand that the command stands on a line of its own, without a
    // prompt or trailing text.
    EXPECT_NE(guide.find("\n" + checkLine + "\n"), std::string::npos) << "the guide shows no " << checkLine;
    // Fatal, because both runs start from this folder.
    ASSERT_TRUE(MakeDistribution(JoinPath(SourceRoot(), "tests\\docs\\fixtures\\trial"), kDistribution));
    const std::string product = ProgramsFolder("Morvalen\\Notes");
    // Link joins this name to a path from an ANSI shell call, so the UTF-8 literal has to be
    // converted first.
    const std::string group = e2e::Utf8ToCp1251("Морвален Заметки");

    // The distribution checker, once the build has it, finds nothing.
    std::string checker = e2e::BinaryPath("checkdist");
    if (e2e::FindTestArgument("checkdist")) {
        // Cutting the 13 characters of "checkdist.exe" leaves the leading space and the arguments,
        // so the checker gets exactly what the guide shows.
        e2e::ProgramRun check = e2e::RunWatched(e2e::QuoteArgument(checker) +
                                                checkLine.substr(std::string("checkdist.exe").size()));
        ASSERT_TRUE(check.started) << check.error;
        EXPECT_FALSE(check.crash.has_value());
        EXPECT_EQ(check.exitCode, 0) << "checkdist found something in the trial product";
    }

    e2e::SetupResult r = Unattended(JoinPath(kDistribution, "setup.exe"), "-a install.ini -q -r", kDistribution);
    ASSERT_EQ(r.exitCode, 0) << r.driver.transcriptText << e2e::FailedRunsLog();
    for (const char* file : kFiles)
        EXPECT_EQ(Bytes(JoinPath(product, file)), Bytes(JoinPath(kDistribution, file))) << file;
    // The record lists the scripts in order with a comma before and after each name, so the outer
    // commas belong to the expected value.
    EXPECT_EQ(e2e::ReadRegistryString(HKEY_LOCAL_MACHINE, kRecord, "InstalledComponents").value_or("<missing>"),
              ",setup.inf,viewer.inf,samples.inf,");
    EXPECT_EQ(e2e::ReadRegistryString(HKEY_LOCAL_MACHINE, kSettings, "Folder").value_or("<missing>"),
              JoinPath(product, "Viewer"));
    EXPECT_EQ(e2e::ReadRegistryString(HKEY_LOCAL_MACHINE, kSettings, "Product").value_or("<missing>"), product);
    EXPECT_TRUE(e2e::FileExists(Link(CSIDL_PROGRAMS, group + "\\Viewer.lnk")));
    EXPECT_TRUE(e2e::FileExists(Link(CSIDL_DESKTOPDIRECTORY, "Viewer.lnk")));

    const std::string setupCopy = JoinPath(product, "Setup.exe");
    // The removal runs from the product folder with its own setup copy, not from the distribution.
    r = Unattended(setupCopy, "-a remove.ini -q -r", product);
    EXPECT_EQ(r.exitCode, 0) << r.driver.transcriptText << e2e::FailedRunsLog();
    EXPECT_FALSE(e2e::RegistryKeyExists(HKEY_LOCAL_MACHINE, kRecord));
    // An absent value is told apart from an empty one: a value left behind with no text would
    // still fail.
    EXPECT_FALSE(e2e::ReadRegistryString(HKEY_LOCAL_MACHINE, kSettings, "Folder").has_value());
    EXPECT_FALSE(e2e::ReadRegistryString(HKEY_LOCAL_MACHINE, kSettings, "Product").has_value());
    EXPECT_FALSE(e2e::FileExists(Link(CSIDL_PROGRAMS, group + "\\Viewer.lnk")));
    // Removing the shortcut is not enough; the group folder that held it must go too.
    EXPECT_FALSE(e2e::FolderExists(Link(CSIDL_PROGRAMS, group)));
    EXPECT_FALSE(e2e::FileExists(Link(CSIDL_DESKTOPDIRECTORY, "Viewer.lnk")));
    // The setup copy deletes itself once the run has ended; the log of every run stays.
    for (int i = 0; i < 60 && e2e::FileExists(setupCopy); ++i)
        Sleep(500);
    // The wait gives up after 60 rounds of 500 ms, about 30 seconds. The whole list is compared,
    // so a setup copy still there fails here just as a forgotten file does.
    EXPECT_EQ(FilesBelow(product), std::vector<std::string>{"Setup.log"});
    std::string log = e2e::ReadAnsiText(JoinPath(product, "Setup.log"));
    EXPECT_NE(log.find("Installation type is Удалить всё"), std::string::npos) << log;
    const std::string last = "\r\nExitCode = 0\r\n";
    // The size test comes first because the subtraction is unsigned and would wrap on a log
    // shorter than the 16 characters of the ending.
    EXPECT_TRUE(log.size() > last.size() && log.compare(log.size() - last.size(), last.size(), last) == 0) << log;
}

} // namespace
} // namespace docs
