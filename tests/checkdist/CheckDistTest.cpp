// checkdist.exe run as an author runs it: on the sample product (clean), on a table of broken
// distributions (each fault found, at its line, and nothing else), with its quiet form and a
// bad command line; and it leaves the distribution and the machine as they were.
#include "base/Handles.h"
#include "e2esupport/Registry.h"
#include "e2esupport/ScratchFolder.h"
#include "e2esupport/TestArguments.h"
#include "e2esupport/TextFiles.h"
#include "e2esupport/WindowsPath.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace e2e {
namespace {

struct CheckRun {
    int exitCode = -1;
    std::vector<std::string> lines; // standard output, UTF-8, one a line
    std::string errors;             // standard error
    std::string failure;            // why the run tells nothing
};

std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(at, end - at);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
        at = end + 1;
    }
    return lines;
}

// Runs checkdist.exe with its output in files. Under Wine a crash reports exit code 0, so a run
// counts only when it ended with its summary line and no crash report on standard error.
CheckRun RunChecker(const std::string& arguments)
{
    CheckRun run;
    ScratchFolder work("chk");
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    UniqueFile out(CreateFileA(work.PathOf("out.txt").c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                               0, nullptr));
    UniqueFile err(CreateFileA(work.PathOf("err.txt").c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                               0, nullptr));
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = out.get();
    startup.hStdError = err.get();
    std::string command = "\"" + BinaryPath("checkdist") + "\" " + arguments;
    UniqueProcessInformation process;
    if (!out || !err || !CreateOwnedProcess(nullptr, &command[0], TRUE, 0, nullptr, startup, process)) {
        run.failure = "cannot start " + command;
        return run;
    }
    if (WaitForSingleObject(process.process(), 60000) != WAIT_OBJECT_0) {
        TerminateProcess(process.process(), 1);
        run.failure = "did not end: " + command;
        return run;
    }
    DWORD code = 0;
    GetExitCodeProcess(process.process(), &code);
    run.exitCode = static_cast<int>(code);
    out.reset();
    err.reset();
    run.lines = SplitLines(Cp1251ToUtf8(ReadFileBytes(work.PathOf("out.txt")).value_or("")));
    run.errors = ReadFileBytes(work.PathOf("err.txt")).value_or("");
    if (run.errors.find("Unhandled") != std::string::npos)
        run.failure = "crashed: " + run.errors;
    else if (run.exitCode != 3 && (run.lines.empty() || run.lines.back().rfind("checkdist: ", 0) != 0))
        run.failure = "no summary line";
    return run;
}

std::string Describe(const CheckRun& run)
{
    std::string text = "exit code " + std::to_string(run.exitCode) + "\n";
    for (const std::string& line : run.lines)
        text += "  " + line + "\n";
    return text + run.errors + run.failure;
}

// The findings alone, without the summary line.
std::vector<std::string> FindingLines(const CheckRun& run)
{
    std::vector<std::string> lines = run.lines;
    if (!lines.empty())
        lines.pop_back();
    return lines;
}

std::string Quote(const std::string& path) { return "\"" + path + "\""; }

// --- the sample product, made into a distribution as tools/make-distribution.sh makes it ---

std::string SampleFolder()
{
    std::string folder = std::string("Z:") + CHECKDIST_SAMPLE_DIR;
    for (char& c : folder)
        if (c == '/')
            c = '\\';
    return folder;
}

void CopySample(const std::string& from, const ScratchFolder& to, const std::string& relative)
{
    WIN32_FIND_DATAA found;
    UniqueFindHandle find(FindFirstFileA((from + "\\*").c_str(), &found));
    ASSERT_TRUE(static_cast<bool>(find)) << from;
    do {
        const std::string name = found.cFileName;
        if (name == "." || name == ".." || name == "base-users.txt")
            continue;
        const std::string path = from + "\\" + name;
        const std::string target = relative.empty() ? name : relative + "\\" + name;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            CopySample(path, to, target);
            continue;
        }
        std::string bytes = ReadFileBytes(path).value_or("");
        const std::string extension = name.size() > 4 ? name.substr(name.size() - 4) : std::string();
        if (extension == ".inf" || extension == ".txt" || extension == ".ini")
            bytes = Utf8ToCp1251(bytes);
        ASSERT_TRUE(to.WriteBytes(target, bytes)) << target;
    } while (FindNextFileA(find.get(), &found));
}

// The product's programs the scripts copy; the demo puts the build's stand-ins there.
const char* const kSamplePrograms[] = {"Core\\gatesvc.exe", "Core\\KestrelSrv.exe", "Client\\gategrid.ocx",
                                       "Logon\\load_kov.dll"};

TEST(CheckSample, TheSampleIsClean)
{
    ScratchFolder dist("sample");
    CopySample(SampleFolder(), dist, "");
    for (const char* program : kSamplePrograms)
        ASSERT_TRUE(dist.WriteBytes(program, "MZ stand-in"));
    CheckRun run = RunChecker(Quote(dist.Path()) +
                              " --instructions silent.ini --instructions addremove.ini --instructions remove.ini");
    ASSERT_TRUE(run.failure.empty()) << Describe(run);
    EXPECT_EQ(run.exitCode, 0) << Describe(run);
    EXPECT_EQ(run.lines, (std::vector<std::string>{"checkdist: 0 error(s), 0 warning(s)"})) << Describe(run);
}

// The 1-based line of the sample script `file` that holds only `text` (a copy-list entry).
int SampleLineOf(const std::string& file, const std::string& text)
{
    std::ifstream in(SampleFolder() + "\\" + file, std::ios::binary);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
            line.pop_back();
        if (line == text)
            return number;
    }
    return 0;
}

TEST(CheckSample, WithoutItsProgramsEachOneIsNamedAtItsLine)
{
    ScratchFolder dist("sample");
    CopySample(SampleFolder(), dist, "");
    CheckRun run = RunChecker(Quote(dist.Path()));
    ASSERT_TRUE(run.failure.empty()) << Describe(run);
    EXPECT_EQ(run.exitCode, 2);
    auto missing = [](const std::string& script, const std::string& file, const std::string& section,
                      const std::string& path) {
        int line = SampleLineOf(script, file);
        EXPECT_GT(line, 0) << script << ": " << file;
        return script + ":" + std::to_string(line) + ": error: file \"" + file + "\" of [" + section +
               "] is not in the distribution (" + path + ")";
    };
    EXPECT_EQ(FindingLines(run), (std::vector<std::string>{
                                     missing("core.inf", "gatesvc.exe", "Core.Files", "Core\\gatesvc.exe"),
                                     missing("core.inf", "KestrelSrv.exe", "Core.Files", "Core\\KestrelSrv.exe"),
                                     missing("client.inf", "gategrid.ocx", "Client.Files", "Client\\gategrid.ocx"),
                                     missing("logon.inf", "load_kov.dll", "Gina.Files", "Logon\\load_kov.dll"),
                                 }))
        << Describe(run);
    EXPECT_EQ(run.lines.back(), "checkdist: 4 error(s), 0 warning(s)");
}

// --- a small product of three scripts; each broken distribution changes a little of it ---

const std::map<std::string, std::string> kBaseFiles = {
    {"setup.inf", "[Version]\r\n"                   // 1
                  "Signature=\"$Windows NT$\"\r\n"  // 2
                  "[Settings]\r\n"                  // 3
                  "CompanyName=Acme\r\n"            // 4
                  "InternalProductName=Gate\r\n"    // 5
                  "ProductName=\"Шлюз\"\r\n"        // 6
                  "SubDirectory=Acme\\Gate\r\n"     // 7
                  "[Components]\r\n"                // 8
                  "core.inf=Core,11\r\n"            // 9
                  "client.inf=Client,0\r\n"         // 10
                  "[DefaultInstall]\r\n"            // 11
                  "CopyFiles=Root.Files\r\n"        // 12
                  "[Root.Files]\r\n"                // 13
                  "readme.txt\r\n"                  // 14
                  "[DestinationDirs]\r\n"           // 15
                  "DefaultDestDir=65600\r\n"        // 16
                  "[SourceDisksNames]\r\n"          // 17
                  "1=\"Шлюз\",,,\r\n"               // 18
                  "[SourceDisksFiles]\r\n"          // 19
                  "readme.txt=1\r\n"},              // 20
    {"core.inf", "[Version]\r\n"                    // 1
                 "Signature=\"$Windows NT$\"\r\n"   // 2
                 "[Settings]\r\n"                   // 3
                 "Title=\"Ядро\"\r\n"               // 4
                 "[DefaultInstall]\r\n"             // 5
                 "CopyFiles=Core.Files\r\n"         // 6
                 "[Core.Files]\r\n"                 // 7
                 "core.dat\r\n"                     // 8
                 "[DestinationDirs]\r\n"            // 9
                 "DefaultDestDir=65600\r\n"         // 10
                 "[SourceDisksNames]\r\n"           // 11
                 "1=\"Шлюз\",,,\r\n"                // 12
                 "[SourceDisksFiles]\r\n"           // 13
                 "core.dat=1,Core\r\n"},            // 14
    {"client.inf", "[Version]\r\n"                  // 1
                   "Signature=\"$Windows NT$\"\r\n" // 2
                   "[Settings]\r\n"                 // 3
                   "Title=\"Клиент\"\r\n"           // 4
                   "InstallDefault=1,0,1\r\n"       // 5
                   "[DefaultInstall]\r\n"           // 6
                   "CopyFiles=Client.Files\r\n"     // 7
                   "[Client.Files]\r\n"             // 8
                   "client.dat\r\n"                 // 9
                   "[DestinationDirs]\r\n"          // 10
                   "DefaultDestDir=65600\r\n"       // 11
                   "[SourceDisksNames]\r\n"         // 12
                   "1=\"Шлюз\",,,\r\n"              // 13
                   "[SourceDisksFiles]\r\n"         // 14
                   "client.dat=1,Client\r\n"},      // 15
    {"readme.txt", "readme\r\n"},
    {"Core\\core.dat", "core data\r\n"},
    {"Client\\client.dat", "client data\r\n"},
};

const char kDeleted[] = "<deleted>";

// One change of a file: its text `from` becomes `to` (`from` empty: `to` is the whole file, or
// kDeleted removes it).
struct Edit {
    std::string strFile;
    std::string strFrom;
    std::string strTo;
};

struct BrokenCase {
    const char* szName;
    std::vector<Edit> edits;
    std::vector<std::string> findings; // exact lines; one ending in "..." is compared up to there
    int nExitCode;
};

const BrokenCase kBrokenCases[] = {
    {"the small product is clean", {}, {}, 0},
    {"no setup.inf",
     {{"setup.inf", "", kDeleted}},
     {"setup.inf:0: error: setup.inf is missing from the distribution"},
     2},
    {"setup.inf that is no INF",
     {{"setup.inf", "", "[Version]\r\nSignature=\"$Windows NT$\"\r\n[Settings\r\nCompanyName=Acme\r\n"}},
     {"setup.inf:3: error: cannot read the script: ..."},
     2},
    {"a missing component script",
     {{"client.inf", "", kDeleted}},
     {"setup.inf:10: error: component script \"client.inf\" is missing"},
     2},
    {"an unreadable component script",
     {{"client.inf", "", "[Version]\r\n[Settings\r\n"}},
     {"setup.inf:10: error: component script \"client.inf\" cannot be read: ..."},
     2},
    {"a component that lists its own parent",
     {{"core.inf", "core.dat=1,Core\r\n", "core.dat=1,Core\r\n[Components]\r\nsetup.inf=Loop,0\r\n"}},
     {"core.inf:16: error: component script \"setup.inf\" repeats a component above it"},
     2},
    {"a component folder above the product folder",
     {{"setup.inf", "client.inf=Client,0", "client.inf=..\\Client,0"}},
     {"setup.inf:10: error: folder \"..\\Client\" of component \"client.inf\" leaves the product folder"},
     2},
    {"a component folder on another drive",
     {{"setup.inf", "client.inf=Client,0", "client.inf=D:\\Client,0"}},
     {"setup.inf:10: error: folder \"D:\\Client\" of component \"client.inf\" leaves the product folder"},
     2},
    {"a nested component folder above its parent's",
     {{"core.inf", "core.dat=1,Core\r\n", "core.dat=1,Core\r\n[Components]\r\nclient.inf=..\\..\\Client,0\r\n"}},
     {"core.inf:16: error: folder \"..\\..\\Client\" of component \"client.inf\" leaves the folder of \"core.inf\""},
     2},
    {"a component listed twice",
     {{"core.inf", "core.dat=1,Core\r\n", "core.dat=1,Core\r\n[Components]\r\nclient.inf=Again,0\r\n"}},
     {"core.inf:16: warning: component \"client.inf\" is listed more than once (it is known by its file name alone)"},
     1},
    {"a [Components] line without a name and one with a kind that is no number",
     {{"setup.inf", "client.inf=Client,0", "client.inf=Client,optional\r\n=Empty,0"}},
     {"setup.inf:10: warning: kind \"optional\" of component \"client.inf\" is not a number (read as Group)",
      "setup.inf:11: warning: a [Components] line without a script name",
      // Read as a Group alone under the root, the client must be chosen where it is not preselected.
      "setup.inf:0: warning: setup type Minimal preselects no valid selection: group \"client.inf\" and its sibling "
      "groups are all unselected"},
     1},
    {"a file missing from the distribution",
     {{"Core\\core.dat", "", kDeleted}},
     {"core.inf:8: error: file \"core.dat\" of [Core.Files] is not in the distribution (Core\\core.dat)"},
     2},
    {"a file neither beside nor in the disk's cabinet",
     {{"Core\\core.dat", "", kDeleted}, {"core.inf", "1=\"Шлюз\",,,", "1=\"Шлюз\",empty.cab,,"}},
     {"core.inf:8: error: file \"core.dat\" of [Core.Files] is neither in the distribution nor in cabinet "
      "\"empty.cab\""},
     2},
    {"a copy section that is not there",
     {{"core.inf", "CopyFiles=Core.Files", "CopyFiles=Core.Files,Extra.Files"}},
     {"core.inf:6: error: copy section [Extra.Files] named in [DefaultInstall] is missing"},
     2},
    {"a file without a [SourceDisksFiles] entry",
     {{"core.inf", "core.dat\r\n[", "core.dat\r\ncore.cfg\r\n["}},
     {"core.inf:9: error: file \"core.cfg\" of [Core.Files] has no [SourceDisksFiles] entry"},
     2},
    {"a file on a disk [SourceDisksNames] does not list",
     {{"core.inf", "core.dat=1,Core", "core.dat=2,Core"}},
     {"core.inf:8: error: file \"core.dat\" of [Core.Files] names disk 2, which [SourceDisksNames] does not list"},
     2},
    {"a platform's own install section with a missing file",
     {{"core.inf", "[Core.Files]", "[DefaultInstall.NT]\r\nCopyFiles=Nt.Files\r\n[Nt.Files]\r\nnt.sys\r\n[Core.Files]"},
      {"core.inf", "core.dat=1,Core\r\n", "core.dat=1,Core\r\nnt.sys=1,Core\r\n"}},
     {"core.inf:10: error: file \"nt.sys\" of [Nt.Files] is not in the distribution (Core\\nt.sys)"},
     2},
    {"files without a destination",
     {{"core.inf", "[DestinationDirs]\r\nDefaultDestDir=65600\r\n", ""}},
     {"core.inf:6: warning: files of [Core.Files] have no [DestinationDirs] entry and no DefaultDestDir: they go to "
      "the system folder"},
     1},
    {"a misspelt [Settings] key",
     {{"setup.inf", "SubDirectory=", "SubDirectry="}},
     {"setup.inf:7: warning: [Settings] key \"SubDirectry\" is not known to setup (a typo?)"},
     1},
    {"a main-script key in a component script",
     {{"client.inf", "InstallDefault=1,0,1\r\n", "InstallDefault=1,0,1\r\nReadmeFile=readme.txt\r\n"}},
     {"client.inf:6: warning: [Settings] key \"ReadmeFile\" is read from setup.inf only"},
     1},
    {"values of the wrong form",
     {{"setup.inf", "SubDirectory=Acme\\Gate\r\n",
       "SubDirectory=Acme\\Gate\r\nOverwriteSameFiles=yes\r\nOldInstallationPath=HKXX,Software\\Acme,Path\r\n"
       "GradientColors=0,0,300,0,0,x\r\nLimitDestPath=0x40,1,\"too long\"\r\n"}},
     {"setup.inf:8: warning: \"OverwriteSameFiles\" field 1 is \"yes\", not a number",
      "setup.inf:9: warning: \"OldInstallationPath\" field 1 is \"HKXX\", not one of HKCR, HKCU, HKLM, HKU",
      "setup.inf:10: warning: \"GradientColors\" field 3 is 300, not a colour part from 0 to 255",
      "setup.inf:10: warning: \"GradientColors\" field 6 is \"x\", not a number"},
     1},
    {"a subfolder that leaves the programs folder",
     {{"setup.inf", "SubDirectory=Acme\\Gate", "SubDirectory=..\\Gate"}},
     {"setup.inf:7: warning: \"SubDirectory\" \"..\\Gate\" leaves the programs folder: setup ignores it"},
     1},
    {"version keys without their switch, and the switch without them",
     {{"setup.inf", "SubDirectory=Acme\\Gate\r\n", "SubDirectory=Acme\\Gate\r\nWindowsNT=5,0,2195\r\n"}},
     {"setup.inf:8: warning: \"WindowsNT\" without \"CheckVersion\": setup ignores it"},
     1},
    {"the version switch alone",
     {{"setup.inf", "SubDirectory=Acme\\Gate\r\n", "SubDirectory=Acme\\Gate\r\nCheckVersion\r\n"}},
     {"setup.inf:8: warning: \"CheckVersion\" without \"Windows9x\" or \"WindowsNT\": every version passes"},
     1},
    {"no company name and no product name",
     {{"setup.inf", "CompanyName=Acme\r\n", ""}, {"setup.inf", "ProductName=\"Шлюз\"\r\n", ""}},
     {"setup.inf:3: warning: \"InternalProductName\" or \"CompanyName\" is empty: the product record is "
      "\"Software\\Morvalen\\Setup\\Products\\-Gate\"",
      "setup.inf:3: warning: \"ProductName\" is empty: messages and the default folder have no product name"},
     1},
    {"an [Execute] condition setup does not know",
     {{"setup.inf", "[DefaultInstall]", "[Execute]\r\nprog.exe=/q,Program,1,0,dotnet\r\n[DefaultInstall]"}},
     {"setup.inf:12: error: [Execute] condition \"dotnet\" is not WINSOCK2 or HTMLHELP"},
     2},
    {"a required component that one setup type leaves out",
     {{"core.inf", "Title=\"Ядро\"\r\n", "Title=\"Ядро\"\r\nInstallDefault=1,0,1\r\n"}},
     {"setup.inf:0: warning: setup type Minimal preselects no valid selection: \"core.inf\" is required but not "
      "selected"},
     1},
    {"a required component that no setup type selects",
     {{"core.inf", "Title=\"Ядро\"\r\n", "Title=\"Ядро\"\r\nInstallDefault=0,0,0\r\n"}},
     {"setup.inf:0: warning: setup type Typical preselects no valid selection: \"core.inf\" is required but not "
      "selected",
      "setup.inf:0: warning: setup type Minimal preselects no valid selection: \"core.inf\" is required but not "
      "selected",
      "setup.inf:0: warning: setup type Custom preselects no valid selection: \"core.inf\" is required but not "
      "selected",
      "setup.inf:0: error: no setup type gives a valid selection"},
     2},
    {"a product that offers no setup type",
     {{"setup.inf", "SubDirectory=Acme\\Gate\r\n", "SubDirectory=Acme\\Gate\r\nInstallDefault=0,0,0\r\n"}},
     {"setup.inf:8: error: setup.inf offers no setup type (\"InstallDefault\" is 0,0,0)"},
     2},
};

void WriteCase(const ScratchFolder& dist, const std::vector<Edit>& edits)
{
    std::map<std::string, std::string> files = kBaseFiles;
    for (const Edit& edit : edits) {
        auto it = files.find(edit.strFile);
        ASSERT_NE(it, files.end()) << edit.strFile;
        if (edit.strFrom.empty()) {
            it->second = edit.strTo;
            continue;
        }
        size_t at = it->second.find(edit.strFrom);
        ASSERT_NE(at, std::string::npos) << edit.strFile << ": " << edit.strFrom;
        it->second.replace(at, edit.strFrom.size(), edit.strTo);
    }
    for (const auto& file : files) {
        if (file.second != kDeleted) {
            ASSERT_TRUE(dist.WriteText(file.first, file.second, Encoding::Cp1251)) << file.first;
        }
    }
}

void ExpectFindings(const CheckRun& run, const std::vector<std::string>& expected)
{
    std::vector<std::string> found = FindingLines(run);
    ASSERT_EQ(found.size(), expected.size()) << Describe(run);
    for (size_t i = 0; i < found.size(); ++i) {
        const std::string& want = expected[i];
        if (want.size() > 3 && want.compare(want.size() - 3, 3, "...") == 0)
            EXPECT_EQ(found[i].substr(0, want.size() - 3), want.substr(0, want.size() - 3)) << Describe(run);
        else
            EXPECT_EQ(found[i], want) << Describe(run);
    }
}

TEST(CheckBroken, EachFaultAtItsLineAndNothingElse)
{
    for (const BrokenCase& c : kBrokenCases) {
        SCOPED_TRACE(c.szName);
        ScratchFolder dist("broken");
        WriteCase(dist, c.edits);
        CheckRun run = RunChecker(Quote(dist.Path()));
        ASSERT_TRUE(run.failure.empty()) << Describe(run);
        EXPECT_EQ(run.exitCode, c.nExitCode) << Describe(run);
        ExpectFindings(run, c.findings);
    }
}

TEST(CheckBroken, AFileInTheDisksCabinetIsFound)
{
    std::string cabinet = FindTestArgument("corecab").value_or("");
    ASSERT_FALSE(cabinet.empty()) << "pass --corecab=<core.cab holding core.dat>";
    std::string bytes = ReadFileBytes(ToWindowsPath(cabinet)).value_or("");
    ASSERT_FALSE(bytes.empty()) << cabinet;
    ScratchFolder dist("cab");
    WriteCase(dist, {{"Core\\core.dat", "", kDeleted}, {"core.inf", "1=\"Шлюз\",,,", "1=\"Шлюз\",core.cab,,"}});
    ASSERT_TRUE(dist.WriteBytes("core.cab", bytes));
    CheckRun run = RunChecker(Quote(dist.Path()));
    ASSERT_TRUE(run.failure.empty()) << Describe(run);
    EXPECT_EQ(run.exitCode, 0) << Describe(run);
    ExpectFindings(run, {});
}

// --- instructions files ---

struct InstructionsCase {
    const char* szName;
    std::string strText; // UTF-8, after the [Version] section (lines 1 and 2)
    std::vector<std::string> findings;
    int nExitCode;
};

const InstructionsCase kInstructionsCases[] = {
    {"every component, typical", "[Install]\r\nSetupType=1\r\n", {}, 0},
    {"add and remove with a valid list",
     "[Install]\r\nSetupType=16\r\n[Components]\r\nsetup.inf\r\ncore.inf\r\n",
     {},
     0},
    {"a setup type that is none",
     "[Install]\r\nSetupType=8\r\n",
     {"silent.ini:4: error: SetupType 8 is not a setup type (1, 2, 4, 16, 32 or 64)"},
     2},
    {"a setup type that is no number",
     "[Install]\r\nSetupType=typical\r\n",
     {"silent.ini:4: error: SetupType \"typical\" is not a number"},
     2},
    {"a misspelt key and a value of the wrong form",
     "[Install]\r\nSetupTyp=1\r\nShowProgress=yes\r\nSubDirectory=C:\\Elsewhere\r\n",
     {"silent.ini:4: warning: [Install] key \"SetupTyp\" is not known to setup",
      "silent.ini:5: warning: \"ShowProgress\" field 1 is \"yes\", not a number",
      "silent.ini:6: warning: \"SubDirectory\" \"C:\\Elsewhere\" leaves the programs folder: setup ignores it"},
     1},
    {"a component the distribution does not have",
     "[Install]\r\nSetupType=1\r\n[Components]\r\nsetup.inf\r\ncore.inf\r\ntools.inf\r\n",
     {"silent.ini:8: warning: [Components] names \"tools.inf\", which is no component of the distribution"},
     1},
    {"a list without the main script",
     "[Install]\r\nSetupType=4\r\n[Components]\r\ncore.inf\r\nclient.inf\r\n",
     {"silent.ini:5: error: the selection is not valid: \"setup.inf\" is required but not selected"},
     2},
    {"a list without a required component",
     "[Install]\r\nSetupType=16\r\n[Components]\r\nsetup.inf\r\nCLIENT.INF\r\n",
     {"silent.ini:5: error: the selection is not valid: \"core.inf\" is required but not selected"},
     2},
    {"a list that removal does not read",
     "[Install]\r\nSetupType=64\r\n[Components]\r\nsetup.inf\r\n",
     {"silent.ini:5: warning: [Components] is not read by SetupType 64: everything is removed"},
     1},
};

TEST(CheckInstructions, EachFaultAtItsLineAndNothingElse)
{
    for (const InstructionsCase& c : kInstructionsCases) {
        SCOPED_TRACE(c.szName);
        ScratchFolder dist("instr");
        WriteCase(dist, {});
        ASSERT_TRUE(
            dist.WriteText("silent.ini", "[Version]\r\nSignature=\"$Windows NT$\"\r\n" + c.strText, Encoding::Cp1251));
        CheckRun run = RunChecker(Quote(dist.Path()) + " --instructions silent.ini");
        ASSERT_TRUE(run.failure.empty()) << Describe(run);
        EXPECT_EQ(run.exitCode, c.nExitCode) << Describe(run);
        ExpectFindings(run, c.findings);
    }
}

TEST(CheckInstructions, APlainNameIsLookedForInTheDistributionAFullPathWhereItSays)
{
    ScratchFolder dist("instr");
    WriteCase(dist, {});
    ScratchFolder elsewhere("other");
    ASSERT_TRUE(
        elsewhere.WriteText("remove.ini", "[Version]\r\nSignature=\"$Windows NT$\"\r\n[Install]\r\nSetupType=64\r\n"));
    const std::string full = elsewhere.PathOf("remove.ini");
    CheckRun run = RunChecker(Quote(dist.Path()) + " --instructions " + Quote(full) + " --instructions remove.ini");
    ASSERT_TRUE(run.failure.empty()) << Describe(run);
    EXPECT_EQ(run.exitCode, 2) << Describe(run);
    ExpectFindings(run, {"remove.ini:0: error: cannot read the instructions file: ..."});
}

// --- the program as a whole ---

TEST(CheckProgram, QuietPrintsTheCountAlone)
{
    ScratchFolder dist("quiet");
    WriteCase(dist, {{"Core\\core.dat", "", kDeleted}, {"setup.inf", "SubDirectory=", "SubDirectry="}});
    CheckRun run = RunChecker("--quiet " + Quote(dist.Path()));
    ASSERT_TRUE(run.failure.empty()) << Describe(run);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.lines, (std::vector<std::string>{"checkdist: 1 error(s), 1 warning(s)"})) << Describe(run);
}

TEST(CheckProgram, ABadCommandLineChecksNothing)
{
    for (const char* arguments : {"", "--instructions", "--frobnicate D:\\dist"}) {
        SCOPED_TRACE(arguments);
        CheckRun run = RunChecker(arguments);
        ASSERT_TRUE(run.failure.empty()) << Describe(run);
        EXPECT_EQ(run.exitCode, 3);
        EXPECT_TRUE(run.lines.empty()) << Describe(run);
        EXPECT_NE(run.errors.find("usage: checkdist.exe <distribution folder>"), std::string::npos) << run.errors;
    }
}

std::vector<std::string> FolderEntries(const std::string& folder)
{
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    UniqueFindHandle find(FindFirstFileA((folder + "\\*").c_str(), &found));
    if (find)
        do
            names.push_back(found.cFileName);
        while (FindNextFileA(find.get(), &found));
    return names;
}

std::map<std::string, std::string> FolderBytes(const std::string& folder)
{
    std::map<std::string, std::string> files;
    for (const std::string& name : FolderEntries(folder)) {
        if (name == "." || name == "..")
            continue;
        std::string path = folder + "\\" + name;
        if (GetFileAttributesA(path.c_str()) & FILE_ATTRIBUTE_DIRECTORY) {
            for (const auto& inner : FolderBytes(path))
                files[name + "\\" + inner.first] = inner.second;
        } else {
            files[name] = ReadFileBytes(path).value_or("<unreadable>");
        }
    }
    return files;
}

TEST(CheckProgram, ItChangesNothing)
{
    ScratchFolder dist("same");
    WriteCase(dist, {{"Core\\core.dat", "", kDeleted}});
    ASSERT_TRUE(
        dist.WriteText("silent.ini", "[Version]\r\nSignature=\"$Windows NT$\"\r\n[Install]\r\nSetupType=1\r\n"));
    const auto before = FolderBytes(dist.Path());
    char temp[MAX_PATH];
    ASSERT_GT(GetTempPathA(MAX_PATH, temp), 0u);
    // The scratch folders of this test live in the temporary folder too: they are not the checker's.
    auto tempBefore = FolderEntries(temp);
    CheckRun run = RunChecker(Quote(dist.Path()) + " --instructions silent.ini");
    ASSERT_TRUE(run.failure.empty()) << Describe(run);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(FolderBytes(dist.Path()), before);
    auto tempAfter = FolderEntries(temp);
    std::vector<std::string> fresh;
    for (const std::string& name : tempAfter)
        if (std::find(tempBefore.begin(), tempBefore.end(), name) == tempBefore.end() && name.rfind("chk", 0) != 0)
            fresh.push_back(name);
    EXPECT_TRUE(fresh.empty()) << fresh.size() << " new entries in the temporary folder";
    EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, "Software\\Morvalen\\Setup\\Products\\Acme-Gate"));
}

} // namespace
} // namespace e2e
