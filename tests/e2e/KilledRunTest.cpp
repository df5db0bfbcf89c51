// A run killed in the middle of its file commit (a power loss, the task manager) and the next
// start of the same setup.exe, which must put the machine back as the killed run found it
// before it goes on as usual.
#include "ProductFixture.h"
#include "SetupRun.h"

#include "base/Handles.h"
#include "e2esupport/FolderWalk.h"
#include "e2esupport/Registry.h"
#include "e2esupport/ScratchFolder.h"
#include "e2esupport/TextFiles.h"
#include "testdriver/WatchedProgram.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace e2e {
namespace {

// Builds a product of 2402 small files, lets setup.exe work on it in a process of its own and
// terminates that process once a third of the commit shows on disk. A snapshot of files, registry
// and pending renames taken beforehand is compared with one taken after the next start, so the
// order is fixed: TakeState, KillInTheMiddle, ExpectRecovery with that snapshot. Progress is read
// from outside by counting files and ".backup" names, and the test's Milestone says what counts as
// a step. Several helpers report trouble as text, where empty means success.
const char kAnswerOk[] = "default press OK";
const char kCannotOpenInstructions[] = "Cannot open Silent instructions file : missing.ini";
// The key that the AddReg section of core.inf writes Path and Options into. It lies outside the
// product's own record, so the fixture deletes it separately.
const char kOwnKey[] = "Software\\Morvalen\\Gate";

// One section of a component's files: enough of them that the commit takes seconds, so that a
// kill lands in its middle.
struct FileGroup {
    const char* script;
    const char* section;
    const char* folder;  // below the component's folder; empty for the folder itself
    const char* source;  // in the distribution
    // A printf format for one int, filled in by Numbered: "b%04d.bin" with 7 gives b0007.bin.
    const char* pattern; // the file name, with the file's number
    int count;
};

// The counts add up to 2400; with readme.txt and core.cfg the product has 2402 files. The script
// name ties a group to its Component by string comparison: a name missing from kComponents would
// put the expected files directly below the destination, and no script would list them.
const FileGroup kGroups[] = {
    {"core.inf", "Core.Bin", "Bin", "Core\\Bin", "b%04d.bin", 600},
    {"core.inf", "Core.Data", "Data", "Core\\Data", "d%04d.dat", 600},
    {"client.inf", "Client.Files", "", "Client", "c%04d.dll", 500},
    {"client.inf", "Client.Lang", "Lang", "Client\\Lang", "l%04d.txt", 300},
    {"docs.inf", "Docs.Files", "", "Docs", "p%04d.htm", 400},
};

// The names must agree with the [Components] lines in WriteLargeProduct, because the expected
// paths are built from the folder given here.
struct Component {
    const char* script;
    const char* folder; // its folder below the destination
};
const Component kComponents[] = {{"core.inf", "Core"}, {"client.inf", "Client"}, {"docs.inf", "Docs"}};
// The product folder keeps these four scripts too. They are not in LargeProductFiles, which is why
// the reinstallation tests add 4 to the number of backups they expect.
const char* const kScripts[] = {"setup.inf", "core.inf", "client.inf", "docs.inf"};

// One installed file of the product.
struct ProductFile {
    std::string installed; // below the destination
    std::string source;    // below the distribution
    // Unique per file. FileBytes makes size and content from it, so one file's bytes cannot pass
    // for another's.
    int serial;
};

std::string Numbered(const char* pattern, int n)
{
    char name[64];
    snprintf(name, sizeof name, pattern, n);
    return name;
}

// An empty folder gives the bare name; a leading backslash would turn it into a rooted path.
std::string Join(const std::string& folder, const std::string& name)
{
    return folder.empty() ? name : folder + "\\" + name;
}

// The one list from which the distribution is written and the installed files are checked. The two
// files outside the groups take serials 0 and 1 and the groups count on from 2, so the last file,
// p0399.htm, has serial 2401. The fixed order gives a file the same serial in each call.
std::vector<ProductFile> LargeProductFiles()
{
    std::vector<ProductFile> files{{"readme.txt", "readme.txt", 0}, {"Core\\core.cfg", "Core\\core.cfg", 1}};
    int serial = 2;
    for (const FileGroup& g : kGroups) {
        std::string componentFolder;
        for (const Component& c : kComponents)
            if (std::string(c.script) == g.script)
                componentFolder = c.folder;
        for (int i = 0; i < g.count; ++i) {
            std::string name = Numbered(g.pattern, i);
            files.push_back({Join(Join(componentFolder, g.folder), name), Join(g.source, name), serial++});
        }
    }
    return files;
}

// Small files of many sizes; each generation of the distribution has other bytes.
std::string FileBytes(int serial, int generation)
{
    // This line names serial and generation, so two generations of a file differ even if their
    // sizes agree.
    std::string bytes = "file " + std::to_string(serial) + " of generation " + std::to_string(generation) + "\r\n";
    // Serial 0 gives 1 + 977 = 978 bytes in generation 1 and 1 + 1954 = 1955 in generation 2. The
    // result lies between 1 and 3000; when it is smaller than the first line, that line stays
    // whole and the loop adds nothing.
    size_t size = 1 + (static_cast<size_t>(serial) * 7919 + static_cast<size_t>(generation) * 977) % 3000;
    for (size_t i = 0; bytes.size() < size; ++i)
        bytes += static_cast<char>('a' + (serial + generation + i) % 26);
    return bytes;
}

// Gathers three texts in step from the component's groups: the section names, the files of each
// section and the source folder of each file. CopyFiles and DelFiles use the same section names,
// so the removal covers what the installation copied.
std::string ComponentScript(const Component& c)
{
    std::string sections, destinations = "DefaultDestDir=65600\r\n", disks = "core.cfg=1,Core\r\n";
    std::string lists;
    if (std::string(c.script) == "core.inf") {
        sections = "Core.Files";
        lists = "[Core.Files]\r\ncore.cfg\r\n";
    } else {
        disks.clear();
    }
    for (const FileGroup& g : kGroups) {
        if (std::string(g.script) != c.script)
            continue;
        sections += (sections.empty() ? "" : ",") + std::string(g.section);
        // A group without a subfolder gets no line and falls under DefaultDestDir. Core.Bin
        // becomes "Core.Bin=65600,Bin".
        if (*g.folder)
            destinations += std::string(g.section) + "=65600," + g.folder + "\r\n";
        lists += "[" + std::string(g.section) + "]\r\n";
        for (int i = 0; i < g.count; ++i) {
            lists += Numbered(g.pattern, i) + "\r\n";
            disks += Numbered(g.pattern, i) + "=1," + g.source + "\r\n";
        }
    }
    // Just core.inf writes to the registry, so a killed run has keys to take back as well as
    // files. Left empty, this text also drops the AddReg and DelReg lines below.
    std::string registry;
    if (std::string(c.script) == "core.inf")
        registry = "[Core.Reg]\r\nHKLM,\"Software\\Morvalen\\Gate\",\"Path\",,\"%65600%\"\r\n"
                   "HKLM,\"Software\\Morvalen\\Gate\\Options\",\"Level\",0x10001,3\r\n"
                   "HKLM,\"Software\\Morvalen\\Setup\\Products\\Morvalen-Gate\\Core\",\"Files\",,\"many\"\r\n";
    // The gathered lists end with a line break, so the next section header can follow directly.
    // The section names do not, hence the breaks written around them.
    return "[Settings]\r\nTitle=\"" + std::string(c.folder) + "\"\r\n[DefaultInstall]\r\nCopyFiles=" + sections +
           (registry.empty() ? "" : "\r\nAddReg=Core.Reg") + "\r\n[DefaultUninstall]\r\nDelFiles=" + sections +
           (registry.empty() ? "" : "\r\nDelReg=Core.Reg") + "\r\n" + lists + registry + "[DestinationDirs]\r\n" +
           destinations + "[SourceDisksNames]\r\n1=\"Шлюз\",,,\r\n[SourceDisksFiles]\r\n" + disks;
}

// Overwrites the product files in the distribution and leaves the scripts alone. A second call
// with 2 makes a newer product with the same names but other bytes, so a file's content tells
// which distribution it came from.
void WriteGeneration(const Distribution& d, int generation)
{
    for (const ProductFile& f : LargeProductFiles())
        d.Bytes(f.source, FileBytes(f.serial, generation));
}

// The product's scripts and the files of one generation.
void WriteLargeProduct(const Distribution& d, int generation)
{
    d.Script("setup.inf", "[Settings]\r\nCompanyName=Morvalen\r\nInternalProductName=Gate\r\n"
                          "ProductName=\"Шлюз\"\r\nSubDirectory=Gate\r\n"
                          "[Components]\r\ncore.inf=Core,11\r\nclient.inf=Client,0\r\ndocs.inf=Docs,0\r\n"
                          "[DefaultInstall]\r\nCopyFiles=Root.Files\r\n[DefaultUninstall]\r\nDelFiles=Root.Files\r\n"
                          "[Root.Files]\r\nreadme.txt\r\n[DestinationDirs]\r\nDefaultDestDir=65600\r\n"
                          "[SourceDisksNames]\r\n1=\"Шлюз\",,,\r\n[SourceDisksFiles]\r\nreadme.txt=1\r\n");
    for (const Component& c : kComponents)
        d.Script(c.script, ComponentScript(c));
    WriteGeneration(d, generation);
}

// The length check comes first because a text shorter than the tail would put the pointer before
// its start.
bool EndsWithNoCase(const std::string& text, const std::string& tail)
{
    return text.size() >= tail.size() &&
           lstrcmpiA(text.c_str() + text.size() - tail.size(), tail.c_str()) == 0;
}

// What a run may touch, as text: every file (attributes and bytes) and folder below a folder,
// every key and value below HKLM\Software\Morvalen, and the renames waiting for a restart.
// "Setup.log" in the product folder collects the runs, so it is kept aside.
struct MachineState {
    // The key is a kind and a path, such as "file Gate\readme.txt"; the kind keeps a file and a
    // folder of the same name apart. The value is what gets compared.
    std::map<std::string, std::string> entries;
    std::map<std::string, std::string> setupLogs; // relative path -> bytes
};

void AddFolder(MachineState& state, const std::string& folder)
{
    WalkFolder(folder, [&](const FolderEntry& entry) {
        const std::string& shown = entry.strRelative;
        char attributes[16];
        snprintf(attributes, sizeof attributes, "%04lX", static_cast<unsigned long>(entry.dwAttributes));
        // A folder is an entry of its own, so an empty one left behind is noticed too.
        if (entry.IsFolder()) {
            state.entries["folder " + shown + "\\"] = attributes;
        } else if (EndsWithNoCase(entry.strPath, "\\Setup.log")) {
            // Later runs add text to the log, so a comparison of the whole file would report a
            // difference even after a good recovery. Differences looks at its start instead.
            state.setupLogs[shown] = FileOrMissing(entry.strPath);
        } else {
            state.entries["file " + shown] = std::string("attributes ") + attributes + ", bytes " +
                                             FileOrMissing(entry.strPath);
        }
    });
}

// Adds the key's values, then goes down into each subkey. A key that cannot be opened adds
// nothing, so a tree that is missing both before and after compares equal.
void AddRegistryKey(MachineState& state, HKEY parent, const std::string& subkey, const std::string& shown)
{
    UniqueRegKey key;
    if (RegOpenKeyExA(parent, subkey.c_str(), 0, KEY_READ, key.put()) != ERROR_SUCCESS)
        return;
    // Records that the key exists, so an empty key left behind still shows.
    state.entries["key " + shown] = "";
    for (DWORD i = 0;; ++i) {
        // Room for the longest value name Windows allows, 16383 characters, and the closing null.
        char name[16384];
        DWORD nameLength = sizeof name, type = 0, size = 0;
        if (RegEnumValueA(key.get(), i, name, &nameLength, nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
            break;
        std::string data(size, '\0');
        // The first call replaced the buffer size with the length of the name. Without this reset
        // the second call would find the buffer too small.
        nameLength = sizeof name;
        RegEnumValueA(key.get(), i, name, &nameLength, nullptr, &type, reinterpret_cast<BYTE*>(&data[0]), &size);
        // Binary and multi-string data may hold nulls, so the length comes from size and not from
        // a terminator.
        data.resize(size);
        state.entries["value " + shown + " : " + name] = "type " + std::to_string(type) + ", data " + data;
    }
    for (DWORD i = 0;; ++i) {
        char name[256];
        DWORD nameLength = sizeof name;
        if (RegEnumKeyExA(key.get(), i, name, &nameLength, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        AddRegistryKey(state, key.get(), name, shown + "\\" + name);
    }
}

// Windows keeps the file renames it has to do at the next restart in a value of this key.
const char kSessionManager[] = "System\\CurrentControlSet\\Control\\Session Manager";

// The marker texts keep a missing key and a missing value apart from each other and from a value
// that exists but is empty.
std::string PendingRenames()
{
    UniqueRegKey key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSessionManager, 0, KEY_QUERY_VALUE, key.put()) != ERROR_SUCCESS)
        return "<no key>";
    DWORD type = 0, size = 0;
    if (RegQueryValueExA(key.get(), "PendingFileRenameOperations", nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
        return "<none>";
    std::string data(size, '\0');
    RegQueryValueExA(key.get(), "PendingFileRenameOperations", nullptr, &type, reinterpret_cast<BYTE*>(&data[0]),
                     &size);
    data.resize(size);
    return data;
}

// Folder and registry are read one after the other, so this belongs before the killed run starts
// and after the recovery has ended, when nothing changes them.
MachineState TakeState(const std::string& folder)
{
    MachineState state;
    AddFolder(state, folder);
    AddRegistryKey(state, HKEY_LOCAL_MACHINE, "Software\\Morvalen", "HKLM\\Software\\Morvalen");
    state.entries["PendingFileRenameOperations"] = PendingRenames();
    return state;
}

std::string Shorten(const std::string& text)
{
    return text.size() <= 90 ? text : text.substr(0, 90) + "... (" + std::to_string(text.size()) + " characters)";
}

// The differences, a few of each kind; empty when the states are equal.
std::string Differences(const MachineState& before, const MachineState& after)
{
    std::vector<std::string> missing, leftOver, changed;
    // Two passes are needed: before against after finds what is missing or changed, after against
    // before finds what is new.
    for (const auto& [name, value] : before.entries) {
        auto found = after.entries.find(name);
        if (found == after.entries.end())
            missing.push_back(name);
        else if (found->second != value)
            changed.push_back(name + "\n      was " + Shorten(value) + "\n      now " + Shorten(found->second));
    }
    for (const auto& entry : after.entries)
        if (!before.entries.count(entry.first))
            leftOver.push_back(entry.first);
    // A log passes while the old text is still its beginning: "run1" may become "run1run2". One
    // that was cut short fails, as compare then sees fewer characters.
    for (const auto& [name, log] : before.setupLogs) {
        auto found = after.setupLogs.find(name);
        if (found == after.setupLogs.end())
            missing.push_back("file " + name);
        else if (found->second.compare(0, log.size(), log) != 0)
            changed.push_back("file " + name + ": the earlier runs' text is not kept at its start");
    }
    // A log that was not there before counts as a leftover, so an undone first installation may
    // not leave its Setup.log behind.
    for (const auto& entry : after.setupLogs)
        if (!before.setupLogs.count(entry.first))
            leftOver.push_back("file " + entry.first);
    std::string text;
    // The heading gives the full number, the list at most 8 names. An empty list prints nothing,
    // which is how equal states end in an empty text.
    auto list = [&text](const char* title, const std::vector<std::string>& names) {
        if (names.empty())
            return;
        text += std::string(title) + " (" + std::to_string(names.size()) + "):\n";
        for (size_t i = 0; i < names.size() && i < 8; ++i)
            text += "    " + names[i] + "\n";
    };
    list("missing", missing);
    list("left over", leftOver);
    list("changed", changed);
    return text;
}

// Leftover saved copies of replaced or preserved files below a folder.
std::string SavedCopies(const std::string& folder)
{
    std::vector<std::string> found;
    WalkFolder(folder, [&](const FolderEntry& entry) {
        if (!entry.IsFolder() && (EndsWithNoCase(entry.strPath, ".backup") || EndsWithNoCase(entry.strPath, ".bckp")))
            found.push_back(entry.strPath);
    });
    std::string text;
    for (size_t i = 0; i < found.size() && i < 5; ++i)
        text += "    " + found[i] + "\n";
    return found.empty() ? "" : std::to_string(found.size()) + " saved copies left, among them:\n" + text;
}

// The result of one look at the folder. files - backups is the number of files under their own
// names.
struct Progress {
    int files = 0;   // backups included
    int backups = 0;
};

void Count(const std::string& folder, Progress& progress)
{
    WalkFolder(folder, [&](const FolderEntry& entry) {
        if (entry.IsFolder())
            return;
        ++progress.files;
        progress.backups += EndsWithNoCase(entry.strPath, ".backup");
    });
}

std::string Describe(const Progress& p)
{
    return std::to_string(p.files) + " files, " + std::to_string(p.backups) + " of them \".backup\"";
}

// How far a run's commit has come: `done` of `total` steps.
struct Milestone {
    // Copied files for a first installation, backups for a reinstallation, names gone for a
    // removal.
    std::function<int(const Progress&)> done;
    int total;
};

const DWORD kKilledCode = 0xDEAD;

std::string Seconds(double seconds)
{
    char text[32];
    snprintf(text, sizeof text, "%.1f s", seconds);
    return text;
}

// Starts setup.exe as a process of its own, watches `folder` until a third of the commit is
// done and terminates it by its process id, as the task manager would. Empty on success, else
// why the run was not killed in the middle of its commit.
std::string KillInTheMiddle(const std::string& setupExe, const std::string& arguments, const std::string& folder,
                            const Milestone& milestone)
{
    // Under the driver's crash watch: under Wine a crash would otherwise look like an end.
    testdriver::WatchedProgram program(CrashWitnessProgram());
    if (!program.WatchError().empty())
        return "crashes cannot be watched: " + program.WatchError();
    std::string commandLine = Quote(setupExe) + " " + arguments;
    DWORD startError = 0;
    if (!program.Start(commandLine, std::string(), startError))
        return "cannot start " + commandLine + ", error " + std::to_string(startError);
    HANDLE process = program.Process();
    // Empty without a crash, so it can be appended to a message and also serve as the success
    // result at the end.
    auto crashText = [&program]() {
        std::optional<testdriver::TranscriptCrash> crash = program.Crash();
        return crash ? "\nit crashed: " + testdriver::CrashText(*crash) : std::string();
    };

    // GetTickCount wraps after about 49.7 days; the unsigned subtraction gives the right elapsed
    // time across the wrap as well.
    const DWORD started = GetTickCount();
    // Whole-number division: 2402 steps give 800, 2406 give 802.
    const int third = milestone.total / 3;
    Progress progress;
    for (;;) {
        const double seconds = (GetTickCount() - started) / 1000.0;
        // Looked at before the count, since a process that has ended cannot be interrupted any
        // more. The timeout of 0 makes this a look and not a wait.
        if (WaitForSingleObject(process, 0) == WAIT_OBJECT_0) {
            DWORD code = 0;
            GetExitCodeProcess(process, &code);
            return "setup.exe ended by itself with exit code " + std::to_string(code) + " after " +
                   Seconds(seconds) + ", before a third of its commit (" + Describe(progress) +
                   "): raise the file count or poll faster" + crashText();
        }
        progress = Progress();
        Count(folder, progress);
        // At least a third, not exactly a third: the run goes on while the folder is walked, so
        // several steps can pass between two looks.
        if (milestone.done(progress) >= third)
            break;
        // A run that hangs is ended here too, so that it does not outlive the test and keep its
        // files open.
        if (seconds > 400) {
            TerminateProcess(process, kKilledCode);
            WaitForSingleObject(process, 10000);
            return "setup.exe did not reach a third of its commit in 400 s (" + Describe(progress) +
                   "); a box it was waiting for?" + crashText();
        }
        // A longer pause would let the run get further past the third before it is killed.
        Sleep(2);
    }

    UniqueHandle byId(OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, program.ProcessId()));
    if (!byId)
        return "cannot open process " + std::to_string(program.ProcessId()) + ", error " + std::to_string(GetLastError());
    // It may have ended on its own a moment ago; the exit code below tells.
    if (!TerminateProcess(byId.get(), kKilledCode) && WaitForSingleObject(process, 0) != WAIT_OBJECT_0)
        return "cannot terminate process " + std::to_string(program.ProcessId()) + ", error " +
               std::to_string(GetLastError());
    // TerminateProcess returns before the process is gone. Until this wait succeeds the exit code
    // is not final, and files may still be held open that the next start has to restore.
    if (WaitForSingleObject(process, 20000) != WAIT_OBJECT_0)
        return "the terminated setup.exe did not end";
    DWORD code = 0;
    GetExitCodeProcess(process, &code);
    const double seconds = (GetTickCount() - started) / 1000.0;
    // Counted again because the run went on between the last look and the kill; the checks below
    // need the final numbers.
    progress = Progress();
    Count(folder, progress);
    printf("killed after %s with %d of %d commit steps done: %s\n", Seconds(seconds).c_str(),
           milestone.done(progress), milestone.total, Describe(progress).c_str());
    fflush(stdout);
    if (code != kKilledCode)
        return "setup.exe ended by itself with exit code " + std::to_string(code) + " just before the kill (" +
               Describe(progress) + ")" + crashText();
    // The kill can also land after the last step, and then no commit was interrupted.
    if (milestone.done(progress) >= milestone.total)
        return "the commit had ended before the kill (" + Describe(progress) + "): raise the file count";
    return crashText();
}

std::string Tail(const std::string& log)
{
    return log.size() <= 3000 ? log : "...\n" + log.substr(log.size() - 3000);
}

// The start after a killed run, told to read an instructions file that does not exist: it puts
// the machine back first and then ends as usual.
void ExpectRecovery(const std::string& setupExe, const MachineState& before, const std::string& watched)
{
    // Emptied first, so that the texts found below come from this start and not from an earlier
    // run.
    DeleteFailedRunsLog();
    // The missing instructions file ends the run after the recovery. The snapshot then shows the
    // restored machine and not the work of a new installation.
    SetupResult r = RunSetup(setupExe, "-w -a missing.ini",
                             "match \"Cannot open Silent instructions file\" press OK\ndefault press OK");
    const std::string log = FailedRunsLog();
    // A failure here leaves this function but not the test that called it. Exit code and box are
    // tested together, as the pair marks a start that failed on setup.inf.
    ASSERT_FALSE(r.exitCode == 1223 && !r.Boxes(texts::kCannotOpen).empty())
        << "start-up could not open setup.inf (message 111): the scripts must be restored before it is opened\n"
        << r.driver.transcriptText << Tail(log);
    EXPECT_EQ(r.exitCode, 6) << r.driver.transcriptText << Tail(log);
    EXPECT_EQ(r.Boxes(kCannotOpenInstructions).size(), 1u) << r.driver.transcriptText;
    EXPECT_EQ(r.driver.transcript.boxes.size(), 1u) << "a silent start asks nothing else\n" << r.driver.transcriptText;
    // A crashed program looks like a success to its parent under Wine; the log shows a real end.
    EXPECT_NE(log.find("ExitCode = 6"), std::string::npos) << Tail(log);
    // Shows that the start noticed the killed run and did not just happen to find the machine
    // unchanged.
    EXPECT_NE(log.find("unfinished run"), std::string::npos) << Tail(log);

    const std::string saved = SavedCopies(watched);
    EXPECT_TRUE(saved.empty()) << saved;
    // Entries carry paths relative to the folder, so both snapshots must be taken of the same one.
    const std::string differences = Differences(before, TakeState(watched));
    EXPECT_TRUE(differences.empty()) << "the machine is not as before the killed run:\n" << differences;
}

// The text of the last run in a log that collects runs.
std::string LastRun(const std::string& log)
{
    // Without a start in the log the result is empty, and the callers' search for "ExitCode = 0"
    // then fails as it should.
    size_t start = log.rfind("Setup started ...");
    return start == std::string::npos ? std::string() : log.substr(start);
}

class KilledRunBase : public ::testing::Test {
protected:
    // Cleans up here as well as in TearDown, since a test run that was broken off may have left
    // its keys behind.
    void SetUp() override
    {
        DeleteFailedRunsLog();
        DeleteRegistryTree(HKEY_LOCAL_MACHINE, kProductKey);
        DeleteRegistryTree(HKEY_LOCAL_MACHINE, kOwnKey);
        m_destination = m_target.PathOf("Gate");
        WriteLargeProduct(m_dist, 1);
        m_files = LargeProductFiles();
    }
    void TearDown() override
    {
        DeleteRegistryTree(HKEY_LOCAL_MACHINE, kProductKey);
        DeleteRegistryTree(HKEY_LOCAL_MACHINE, kOwnKey);
    }

    // Uses m_destination as it is at the time of the call, so a test that changes it redirects
    // InstallProduct, FilesNotOf and FilesOf as well.
    std::string Product(const std::string& relative) const { return m_destination + "\\" + relative; }

    // A silent installation of everything from the distribution.
    void InstallProduct()
    {
        m_dist.Text("silent.ini", Instructions(1));
        SetupResult r = RunSetup(m_dist.SetupExe(), "-w -d " + Quote(m_destination) + " -a silent.ini", kAnswerOk);
        ASSERT_EQ(r.exitCode, 0) << r.driver.transcriptText << FailedRunsLog();
        ASSERT_NE(LastRun(ReadAnsiText(Product("Setup.log"))).find("ExitCode = 0"), std::string::npos);
        // A sample: just the last file of the list is compared. FilesNotOf reads all 2402.
        ASSERT_EQ(FileOrMissing(Product(m_files.back().installed)), FileBytes(m_files.back().serial, 1));
    }

    // The product files that do not hold the bytes of `generation`, a few of them.
    std::string FilesNotOf(int generation) const
    {
        std::string text;
        int wrong = 0;
        // The increment stands behind the &&, so each mismatch is counted but the first 5 alone
        // are named: 7 differing files give "7 files differ" and 5 names.
        for (const ProductFile& f : m_files)
            if (FileOrMissing(Product(f.installed)) != FileBytes(f.serial, generation) && ++wrong <= 5)
                text += "    " + f.installed + "\n";
        return wrong ? std::to_string(wrong) + " files differ, among them:\n" + text : "";
    }

    int FilesOf(int generation) const
    {
        int count = 0;
        // A missing or half-written file has other bytes and counts for no generation.
        for (const ProductFile& f : m_files)
            count += FileOrMissing(Product(f.installed)) == FileBytes(f.serial, generation);
        return count;
    }

    int Total() const { return static_cast<int>(m_files.size()); }

    Distribution m_dist;
    ScratchFolder m_target{"killed"};
    std::string m_destination;
    std::vector<ProductFile> m_files;
};

class KilledFirstInstallation : public KilledRunBase {};

TEST_F(KilledFirstInstallation, NextStartRemovesWhatItInstalled)
{
    const std::string destination = m_target.PathOf("N1\\Gate");
    ASSERT_FALSE(FolderExists(m_target.PathOf("N1")));
    // Taken of the scratch folder and not of the destination, so that a leftover N1 would show.
    const MachineState before = TakeState(m_target.Path());

    m_dist.Text("killed.ini", Instructions(1));
    // Backups are taken off, so a saved copy does not pass for an installed file. The kill comes
    // at 800 of 2402.
    const Milestone copied{[](const Progress& p) { return p.files - p.backups; }, Total()};
    const std::string failure = KillInTheMiddle(m_dist.SetupExe(), "-w -d " + Quote(destination) + " -a killed.ini",
                                                m_target.Path(), copied);
    ASSERT_EQ(failure, "");

    ExpectRecovery(m_dist.SetupExe(), before, m_target.Path());
    EXPECT_FALSE(FolderExists(m_target.PathOf("N1"))) << "the folders the run made are gone";
    EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, kProductKey));

    // And the installation works again.
    m_destination = destination;
    // Installs into N1\Gate, as m_destination was changed just above.
    InstallProduct();
    const std::string wrong = FilesNotOf(1);
    EXPECT_TRUE(wrong.empty()) << wrong;
    EXPECT_EQ(RecordValue("DestinationPath"), destination);
    // FilesNotOf does not look at the scripts, since they are not in m_files.
    for (const char* script : kScripts)
        EXPECT_EQ(FileOrMissing(Product(script)), FileOrMissing(m_dist.PathOf(script))) << script;
}

class KilledReinstall : public KilledRunBase {};

TEST_F(KilledReinstall, NextStartPutsBackWhatItReplaced)
{
    InstallProduct();
    // A newer distribution replaces every file, and the user's own settings too.
    WriteGeneration(m_dist, 2);
    // These bytes belong to neither generation, so a file restored from the distribution instead
    // of the saved copy would be caught.
    ASSERT_TRUE(WriteBytes(Product("Core\\core.cfg"), "[core]\r\nmine=1\r\n"));
    const MachineState before = TakeState(m_target.Path());

    m_dist.Text("killed.ini", Instructions(32));
    // A step is a backup made: 2402 product files and 4 scripts make 2406, so the kill comes at
    // 802.
    const Milestone backedUp{[](const Progress& p) { return p.backups; }, Total() + 4};
    const std::string failure =
        KillInTheMiddle(Product("Setup.exe"), "-w -a killed.ini", m_target.Path(), backedUp);
    ASSERT_EQ(failure, "");
    // Counted between kill and recovery. Backups alone do not prove that new bytes had reached the
    // product folder.
    const int replaced = FilesOf(2);
    printf("%d of %d files replaced before the kill\n", replaced, Total());
    ASSERT_GT(replaced, 0) << "killed before the commit replaced anything";

    ExpectRecovery(Product("Setup.exe"), before, m_target.Path());
    EXPECT_EQ(FileOrMissing(Product("Core\\core.cfg")), "[core]\r\nmine=1\r\n");

    // And a reinstallation works again.
    SetupResult r = RunSetup(Product("Setup.exe"), "-w -a killed.ini", kAnswerOk);
    ASSERT_EQ(r.exitCode, 0) << r.driver.transcriptText << FailedRunsLog();
    EXPECT_NE(LastRun(ReadAnsiText(Product("Setup.log"))).find("ExitCode = 0"), std::string::npos);
    // This includes core.cfg: a reinstallation that runs to its end overwrites the user's
    // settings.
    const std::string wrong = FilesNotOf(2);
    EXPECT_TRUE(wrong.empty()) << wrong;
    const std::string saved = SavedCopies(m_target.Path());
    EXPECT_TRUE(saved.empty()) << saved;
}

// The journals a killed run left in the Windows folder, their text joined.
std::string LeftJournals()
{
    char windows[MAX_PATH] = "";
    GetWindowsDirectoryA(windows, MAX_PATH);
    std::string text;
    WIN32_FIND_DATAA entry;
    // Without a match the result stays empty, which is what the test expects after the recovery.
    UniqueFindHandle find(FindFirstFileA((std::string(windows) + "\\MorvalenSetup.*.journal").c_str(), &entry));
    if (!find)
        return text;
    // FindFirstFileA has already delivered the first entry, so it is read before the next one is
    // fetched.
    do
        text += FileOrMissing(std::string(windows) + "\\" + entry.cFileName);
    while (FindNextFileA(find.get(), &entry));
    return text;
}

size_t LinesStartingWith(const std::string& text, const std::string& start)
{
    // The first line has no line break before it and is tested on its own. For "moving\t", a text
    // with the lines moving, saving, moving gives 1 + 1 = 2.
    size_t count = text.compare(0, start.size(), start) == 0;
    for (size_t at = text.find("\n" + start); at != std::string::npos; at = text.find("\n" + start, at + 1))
        ++count;
    return count;
}

class KilledReinstallMovedAside : public KilledRunBase {};

// The product's data files are saved by renaming them aside: the killed run's journal shows it,
// and the next start renames every one of them back over whatever the run had begun to write.
TEST_F(KilledReinstallMovedAside, NextStartRenamesTheSavedFilesBack)
{
    InstallProduct();
    WriteGeneration(m_dist, 2);
    const MachineState before = TakeState(m_target.Path());

    m_dist.Text("killed.ini", Instructions(32));
    const Milestone backedUp{[](const Progress& p) { return p.backups; }, Total() + 4};
    const std::string failure = KillInTheMiddle(Product("Setup.exe"), "-w -a killed.ini", m_target.Path(), backedUp);
    ASSERT_EQ(failure, "");

    // Read before the next start, because the recovery removes the journals.
    const std::string journal = LeftJournals();
    const size_t moved = LinesStartingWith(journal, "moving\t");
    printf("the killed run's journal holds %zu renames aside and %zu copies begun\n", moved,
           LinesStartingWith(journal, "saving\t"));
    // The bound is 2402 / 3 = 800 lines. Copies are logged as "saving" and do not count towards
    // it.
    EXPECT_GE(moved, static_cast<size_t>(Total() / 3)) << "the data files are renamed aside, not copied\n"
                                                       << journal.substr(0, 2000);
    // The scripts in the product folder are still copied: their backups are made outside the queue.
    EXPECT_GE(LinesStartingWith(journal, "saving\t"), static_cast<size_t>(4)) << journal.substr(0, 2000);

    ExpectRecovery(Product("Setup.exe"), before, m_target.Path());
    // The distribution holds generation 2 by now, so these bytes must come from the saved files.
    const std::string wrong = FilesNotOf(1);
    EXPECT_TRUE(wrong.empty()) << wrong;
    EXPECT_EQ(LeftJournals(), "");
}

class KilledRemoveAll : public KilledRunBase {};

TEST_F(KilledRemoveAll, NextStartPutsBackWhatItRemoved)
{
    InstallProduct();
    // A file the product does not know, hidden so that the snapshot has an unusual attribute to
    // compare.
    ASSERT_TRUE(WriteBytes(Product("my notes.txt"), "the user's own"));
    ASSERT_TRUE(SetFileAttributesA(Product("my notes.txt").c_str(), FILE_ATTRIBUTE_HIDDEN));
    const MachineState before = TakeState(m_target.Path());
    ASSERT_TRUE(RegistryKeyExists(HKEY_LOCAL_MACHINE, std::string(kProductKey) + "\\Core"));

    // Counted at rest. The scripts and the user's file are in this number too, and cancel out
    // below as long as they are still there.
    Progress installed;
    Count(m_target.Path(), installed);
    m_dist.Text("killed.ini", Instructions(64));
    // Fits both ways of taking a file away. From 2410 files, 800 renamed to ".backup" give 2410 -
    // (2410 - 800) = 800, and 800 deleted give 2410 - 1610 = 800.
    const Milestone removed{[installed](const Progress& p) { return installed.files - (p.files - p.backups); },
                            Total()};
    const std::string failure =
        KillInTheMiddle(Product("Setup.exe"), "-w -a killed.ini", m_target.Path(), removed);
    ASSERT_EQ(failure, "");

    ExpectRecovery(Product("Setup.exe"), before, m_target.Path());

    // And the removal works again; the user keeps the folder with their file.
    SetupResult r = RunSetup(Product("Setup.exe"), "-w -a killed.ini", "default press No");
    ASSERT_EQ(r.exitCode, 0) << r.driver.transcriptText << FailedRunsLog();
    EXPECT_EQ(r.Boxes("Внимание: в папке с программой остались файлы").size(), 1u) << r.driver.transcriptText;
    EXPECT_EQ(r.Boxes("Удаление элементов программы успешно завершено.").size(), 1u) << r.driver.transcriptText;
    EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, kProductKey));
    EXPECT_EQ(FileOrMissing(Product("my notes.txt")), "the user's own");
    EXPECT_EQ(FileOrMissing(Product(m_files.back().installed)), "<missing>");
}

} // namespace
} // namespace e2e
