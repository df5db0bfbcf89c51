// Installation cost against the number of files: a generated product of N files of 50 KiB in
// 20 folders and 10 components, installed silently by setup.exe, by Wine's own INF installer
// from one equivalent script, by a bare SetupAPI queue and by a plain CopyFile loop; then
// reinstalled over itself and removed. Reference loops over an installed tree (saving each
// target first; the queue with and without setup.exe's copy style) show what Wine's own file
// operations cost there. Each figure is the median of several runs; every process is timed from
// its creation to its end as the system records them, and its memory is sampled while it runs
// (Wine answers nothing for a process that has ended). One more run of setup.exe, with its log
// on a known path, is timed by the log's growth to show which step the time goes to.
#include "base/SetupLog.h"
#include "base/FolderRemoval.h"
#include "base/Handles.h"
#include "base/Paths.h"

#include <windows.h>
#include <psapi.h>
#include <setupapi.h>
#include <shlwapi.h>
#include <tlhelp32.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {
// Has to stay even: folders 2c and 2c + 1 are the A and B halves of component c, so 20 folders
// give C0 to C9, and an odd count would leave the last folder without a component script.
const int kFolders = 20;
// 51200 bytes, so 1000 files make 51.2 million bytes, shown as 51 in the first table of Benchmark.
const DWORD kFileSize = 50 * 1024;
// Ends in the CompanyName and InternalProductName that MakeDistribution writes to setup.inf,
// joined by a hyphen. ForgetProduct deletes this key, so a change to either name concerns this
// line too.
const char kProductKey[] = "Software\\Morvalen\\Setup\\Products\\Bench-Files";
const char kHeader[] = "[Version]\r\nSignature=\"$Windows NT$\"\r\n";

// File i lies in folder i % 20: component (i % 20) / 2, sub-folder A or B.
std::string FolderName(int folder) { return "C" + std::to_string(folder / 2) + (folder % 2 ? "\\B" : "\\A"); }
// Five digits are the minimum width: i = 42 gives f00042.dat. The largest int has ten digits,
// which with the letter, the suffix and the terminator fills the 16 bytes exactly.
std::string FileName(int i)
{
    char name[16];
    std::snprintf(name, sizeof name, "f%05d.dat", i);
    return name;
}

// Seconds from an arbitrary origin, so only the difference of two calls means anything.
double Now()
{
    LARGE_INTEGER frequency, counter;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&counter);
    return double(counter.QuadPart) / double(frequency.QuadPart);
}

// Replaces an existing file and writes the bytes untranslated, so one helper serves the scripts,
// which carry their own CR LF, and the binary .dat files. A short write counts as failure.
bool WriteText(const std::string& path, const std::string& text)
{
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    BOOL ok = WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(file);
    return ok && written == text.size();
}

// Gives an empty string for a missing file as well as for an empty one. Sharing for writing lets a
// log be read while another process still holds it open for writing.
std::string ReadText(const std::string& path)
{
    std::string text;
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return text;
    char chunk[65536];
    DWORD n = 0;
    // At the end of a file ReadFile succeeds with zero bytes, so both conditions are needed to
    // stop.
    while (ReadFile(file, chunk, sizeof chunk, &n, nullptr) && n > 0)
        text.append(chunk, n);
    CloseHandle(file);
    return text;
}

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// A missing folder is no error, which lets Measure clear its targets before the first round as
// well as between rounds.
void RemoveTree(const std::string& folder)
{
    if (Exists(folder))
        RemoveFolderTree(folder, kRemoveAll, FolderExclusions());
}

// Random-ish bytes, so that nothing is sparse or compressible.
void FillBytes(std::vector<char>& bytes, unsigned seed)
{
    // The odd multiplier gives each seed its own starting state, and since every xorshift step
    // below is reversible, files with different numbers differ from their first eight bytes on. A
    // state of zero would stay zero for good, so file 0 starts from the plain constant.
    unsigned long long x = 0x9E3779B97F4A7C15ull ^ (seed * 0x100000001B3ull);
    for (size_t i = 0; i < bytes.size(); i += 8) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        // A 51200-byte file takes 6400 whole steps; the minimum matters only for a buffer whose
        // size is not a multiple of eight.
        std::memcpy(&bytes[i], &x, std::min<size_t>(8, bytes.size() - i));
    }
}

// ---- the product ----

std::string Instructions(int setupType)
{
    return std::string(kHeader) + "[Install]\r\nSetupType=" + std::to_string(setupType) + "\r\n";
}

// Builds the product from scratch. Files are dealt to the folders in turn: file 23 falls in folder
// 3, which is C1\B, so its name goes to sections[3] and its source line, f00023.dat=1,C1\B, to
// sources[3]. Component script c1.inf then picks up entries 2 and 3 as its A.Files and B.Files.
void MakeDistribution(const std::string& dir, int count, const std::string& setupExe)
{
    RemoveTree(dir);
    CreateDirectoryA(dir.c_str(), nullptr);
    std::vector<std::string> sections(kFolders), sources(kFolders);
    for (int f = 0; f < kFolders; ++f) {
        // CreateDirectoryA makes one level at a time, so the component folder has to come before
        // its A or B. For the second folder of a pair the component is already there and the call
        // simply fails.
        std::string component = dir + "\\C" + std::to_string(f / 2);
        CreateDirectoryA(component.c_str(), nullptr);
        CreateDirectoryA((dir + "\\" + FolderName(f)).c_str(), nullptr);
    }
    std::vector<char> bytes(kFileSize);
    for (int i = 0; i < count; ++i) {
        int f = i % kFolders;
        FillBytes(bytes, static_cast<unsigned>(i));
        WriteText(dir + "\\" + FolderName(f) + "\\" + FileName(i), std::string(bytes.data(), bytes.size()));
        sections[f] += FileName(i) + "\r\n";
        sources[f] += FileName(i) + "=1," + FolderName(f) + "\r\n";
    }
    const std::string disks = "[SourceDisksNames]\r\n1=\"Bench\",,,\r\n";
    std::string components;
    for (int c = 0; c < kFolders / 2; ++c) {
        std::string name = "c" + std::to_string(c) + ".inf";
        components += name + "=C" + std::to_string(c) + ",0\r\n";
        int a = 2 * c, b = 2 * c + 1;
        WriteText(dir + "\\" + name,
                  std::string(kHeader) + "[Settings]\r\nTitle=\"Part " + std::to_string(c) + "\"\r\n" +
                      "[DefaultInstall]\r\nCopyFiles=A.Files,B.Files\r\n[DefaultUninstall]\r\nDelFiles=A.Files,B.Files\r\n" +
                      "[A.Files]\r\n" + sections[a] + "[B.Files]\r\n" + sections[b] +
                      "[DestinationDirs]\r\nDefaultDestDir=65600\r\nA.Files=65600,A\r\nB.Files=65600,B\r\n" + disks +
                      "[SourceDisksFiles]\r\n" + sources[a] + sources[b]);
    }
    WriteText(dir + "\\setup.inf", std::string(kHeader) +
                                       "[Settings]\r\nCompanyName=Bench\r\nInternalProductName=Files\r\n"
                                       "ProductName=\"Bench Files\"\r\n[Components]\r\n" +
                                       components);
    // The runs of setup.exe in Measure choose among these three with -a: type 1 for the first
    // installation, 32 for the reinstallation and 64 for the removal.
    WriteText(dir + "\\silent.ini", Instructions(1));
    WriteText(dir + "\\reinstall.ini", Instructions(32));
    WriteText(dir + "\\removeall.ini", Instructions(64));
    // The benchmark starts this copy, with the distribution as current folder, so that the
    // instruction files are found by their bare names.
    CopyFileA(setupExe.c_str(), (dir + "\\setup.exe").c_str(), FALSE);
}

// One script for Wine's own installer: every folder's files to C:\<under>\Cn\A|B. Dirid 24 is
// the system drive's root; the folder below it is written into the script.
void MakeSingleScript(const std::string& dir, int count, const std::string& under)
{
    // The four strings grow side by side in one pass over the folders and are joined at the end,
    // since an INF section has to be written in one piece while each folder adds to all of them.
    std::string copy = "CopyFiles=", sections, dirs, sources;
    for (int f = 0; f < kFolders; ++f) {
        std::string section = "S" + std::to_string(f) + ".Files";
        copy += (f ? "," : "") + section;
        sections += "[" + section + "]\r\n";
        // Stepping by kFolders yields the same split as i % kFolders in MakeDistribution: folder 3
        // gets files 3, 23, 43 and so on. The two have to agree, or the script would name sources
        // that are not there.
        for (int i = f; i < count; i += kFolders) {
            sections += FileName(i) + "\r\n";
            sources += FileName(i) + "=1," + FolderName(f) + "\r\n";
        }
        dirs += section + "=24,\"" + under + "\\" + FolderName(f) + "\"\r\n";
    }
    WriteText(dir + "\\single.inf", std::string(kHeader) + "[DefaultInstall]\r\n" + copy + "\r\n" + sections +
                                        "[DestinationDirs]\r\n" + dirs + "[SourceDisksNames]\r\n1=\"Bench\",,,\r\n" +
                                        "[SourceDisksFiles]\r\n" + sources);
}

// Counts recursively and by the text .dat anywhere in the name, so setup.exe, scripts and logs
// beside the files are left out. A saved copy such as f00001.dat.backup does count, which makes a
// backup left behind show up as a wrong total. A missing folder gives 0.
int CountFiles(const std::string& folder)
{
    int n = 0;
    WIN32_FIND_DATAA entry;
    HANDLE find = FindFirstFileA((folder + "\\*").c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE)
        return 0;
    do {
        if (!std::strcmp(entry.cFileName, ".") || !std::strcmp(entry.cFileName, ".."))
            continue;
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            n += CountFiles(folder + "\\" + entry.cFileName);
        else if (std::strstr(entry.cFileName, ".dat"))
            ++n;
    } while (FindNextFileA(find, &entry));
    FindClose(find);
    return n;
}

// ---- child modes: the limit and the bare queue, each a process of its own like the others ----

int CopyLoop(const std::string& from, const std::string& to, int count)
{
    // The folders are made inside the timed process, so their cost is part of the CopyFile figure.
    // An existing folder is no obstacle, and the first failed copy ends the loop with exit code 1,
    // which Note reports as a failed run.
    CreateDirectoryA(to.c_str(), nullptr);
    for (int f = 0; f < kFolders; ++f) {
        CreateDirectoryA((to + "\\C" + std::to_string(f / 2)).c_str(), nullptr);
        CreateDirectoryA((to + "\\" + FolderName(f)).c_str(), nullptr);
    }
    for (int i = 0; i < count; ++i) {
        std::string relative = "\\" + FolderName(i % kFolders) + "\\" + FileName(i);
        if (!CopyFileA((from + relative).c_str(), (to + relative).c_str(), FALSE))
            return 1;
    }
    return 0;
}

// What a reinstallation cannot do without over an installed tree: save each target beside itself,
// copy the new file over it, and delete the saved copies once all is done.
int BackupLoop(const std::string& from, const std::string& to, int count)
{
    for (int i = 0; i < count; ++i) {
        std::string relative = "\\" + FolderName(i % kFolders) + "\\" + FileName(i);
        std::string target = to + relative;
        if (!CopyFileA(target.c_str(), (target + ".backup").c_str(), FALSE) ||
            !CopyFileA((from + relative).c_str(), target.c_str(), FALSE))
            return 1;
    }
    // Deleting starts only after the last file has been replaced, so all the saved copies exist
    // together at that point, as in a reinstallation that could still be undone. Exit code 2 tells
    // a failed deletion from a failed copy, which gives 1.
    for (int i = 0; i < count; ++i) {
        std::string target = to + "\\" + FolderName(i % kFolders) + "\\" + FileName(i) + ".backup";
        if (!DeleteFileA(target.c_str()))
            return 2;
    }
    return 0;
}

// Queueing only records the copies; the commit at the end does the work. The style is the one
// thing that differs between the --queue and --queue-newer modes. Returns 1 when the queue cannot
// be made or filled and 2 when the commit fails.
int BareQueue(const std::string& from, const std::string& to, int count, DWORD style = 0)
{
    UniqueFileQueue queue(SetupOpenFileQueue());
    if (!queue)
        return 1;
    for (int i = 0; i < count; ++i) {
        std::string folder = FolderName(i % kFolders);
        std::string target = to + "\\" + folder;
        // The source is split into root and sub-folder as SetupAPI wants it, and the null target
        // name keeps the source's file name.
        if (!SetupQueueCopyA(queue.get(), from.c_str(), folder.c_str(), FileName(i).c_str(), nullptr, nullptr,
                             target.c_str(), nullptr, style))
            return 1;
    }
    // INVALID_HANDLE_VALUE as the progress window suppresses the default callback's progress
    // display. The context has to live until the commit returns, as SetupDefaultQueueCallbackA
    // works on it.
    UniqueQueueCallbackContext context(
        SetupInitDefaultQueueCallbackEx(nullptr, reinterpret_cast<HWND>(INVALID_HANDLE_VALUE), 0, 0, nullptr));
    BOOL ok = SetupCommitFileQueueA(nullptr, queue.get(), SetupDefaultQueueCallbackA, context.get());
    return ok ? 0 : 2;
}

// The bare queue as a reinstallation needs it: setup.exe's copy style, each existing target
// copied beside itself before it is replaced, the copies deleted once the commit is done.
struct BackupQueueContext {
    // Borrowed from the UniqueQueueCallbackContext in BareQueueWithBackups, which has to outlive
    // the commit.
    void* pDefault = nullptr;
    // The copies that were really made, in the order of copying; only these are deleted
    // afterwards.
    std::vector<std::string> backups;
};

// Sits in front of SetupAPI's default callback: it saves the target when a copy is about to start,
// then passes each notification on unchanged and returns the default's answer, so the queue
// behaves as it does in BareQueue.
UINT CALLBACK BackupQueueCallback(PVOID context, UINT notification, UINT_PTR param1, UINT_PTR param2)
{
    auto& c = *static_cast<BackupQueueContext*>(context);
    if (notification == SPFILENOTIFY_STARTCOPY) {
        // For SPFILENOTIFY_STARTCOPY the first parameter points to the paths of the file; other
        // notifications give it other meanings, so the cast belongs inside this test.
        const FILEPATHS_A& paths = *reinterpret_cast<const FILEPATHS_A*>(param1);
        std::string target = paths.Target;
        // A target that does not exist yet has nothing to save, and a copy that fails is not
        // recorded, so the deletion pass never looks for a file that was not written.
        if (GetFileAttributesA(target.c_str()) != INVALID_FILE_ATTRIBUTES &&
            CopyFileA(target.c_str(), (target + ".backup").c_str(), FALSE))
            c.backups.push_back(target + ".backup");
    }
    return SetupDefaultQueueCallbackA(c.pDefault, notification, param1, param2);
}

// Queues like BareQueue with setup.exe's copy style, but commits through BackupQueueCallback. The
// exit codes name the stage that failed: 1 for queueing, 2 for the commit, 3 for deleting a saved
// copy.
int BareQueueWithBackups(const std::string& from, const std::string& to, int count)
{
    UniqueFileQueue queue(SetupOpenFileQueue());
    if (!queue)
        return 1;
    for (int i = 0; i < count; ++i) {
        std::string folder = FolderName(i % kFolders);
        std::string target = to + "\\" + folder;
        if (!SetupQueueCopyA(queue.get(), from.c_str(), folder.c_str(), FileName(i).c_str(), nullptr, nullptr,
                             target.c_str(), nullptr, SP_COPY_NEWER | SP_COPY_IN_USE_NEEDS_REBOOT))
            return 1;
    }
    UniqueQueueCallbackContext context(
        SetupInitDefaultQueueCallbackEx(nullptr, reinterpret_cast<HWND>(INVALID_HANDLE_VALUE), 0, 0, nullptr));
    // The commit hands this object to the callback instead of the default context, so pDefault has
    // to be filled in first.
    BackupQueueContext c;
    c.pDefault = context.get();
    if (!SetupCommitFileQueueA(nullptr, queue.get(), BackupQueueCallback, &c))
        return 2;
    for (const std::string& backup : c.backups)
        if (!DeleteFileA(backup.c_str()))
            return 3;
    return 0;
}

// ---- running and watching a process ----

struct Watched {
    double seconds = 0;      // the process's life as the system recorded it
    double wall = 0;         // from starting the command to its end
    double started = 0;      // when the watched process began, seconds after the command
    // Not zero to begin with, so a command that could not be started is taken by Note for a failed
    // run.
    DWORD exitCode = 0xFFFFFFFF;
    SIZE_T peakWorkingSet = 0; // largest PeakWorkingSetSize seen (Wine: VmHWM)
    SIZE_T peakPrivate = 0;    // largest PagefileUsage seen (Wine: RssAnon + VmSwap)
    // Stays false when the named child was never seen; exitCode is then that of the started
    // program.
    bool found = false;
    bool memoryAfterEnd = false; // whether the system still answered once the process had ended
    // One entry for each change of size plus a closing one at the end of the process. Size -1
    // stands for a file that is not there yet.
    std::vector<std::pair<double, LONGLONG>> logGrowth; // (seconds since start, size of the watched file)
};

// The full 64-bit size, read from the folder entry without opening the file, so the writer is not
// disturbed. An empty path or a missing file gives -1.
LONGLONG FileSize(const std::string& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (path.empty() || !GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data))
        return -1;
    return (LONGLONG(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

// Takes the first process in the snapshot with this parent and name, or returns 0 when there is
// none yet. The parent test keeps a setup.exe started by something else out of the measurement.
DWORD FindChild(DWORD parent, const char* name)
{
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return 0;
    PROCESSENTRY32 entry;
    // Process32First fails unless the size is set beforehand.
    entry.dwSize = sizeof entry;
    DWORD found = 0;
    for (BOOL more = Process32First(snapshot, &entry); more && !found; more = Process32Next(snapshot, &entry)) {
        // Any folder part is cut off before comparing, and case is ignored, so the installed
        // Setup.exe is found under the name setup.exe.
        const char* base = std::strrchr(entry.szExeFile, '\\');
        base = base ? base + 1 : entry.szExeFile;
        if (entry.th32ParentProcessID == parent && lstrcmpiA(base, name) == 0)
            found = entry.th32ProcessID;
    }
    CloseHandle(snapshot);
    return found;
}

// A FILETIME counts units of 100 nanoseconds, ten million to the second. Its origin lies far in
// the past, so the result is of use only in differences.
double FileTimeSeconds(const FILETIME& t) { return double((ULONGLONG(t.dwHighDateTime) << 32) | t.dwLowDateTime) / 1e7; }

// Runs `command`; `child` names the process to watch when the command only starts it (the test
// driver starting setup.exe), else the command's own process is watched.
Watched Run(const std::string& command, const std::string& folder, const char* child, const std::string& logToWatch = "")
{
    // Starts the command, settles which process to watch, samples it every 10 ms until it ends,
    // reads its times and exit code from the handle still held, and then waits for the started
    // program as well. A command that cannot be started returns with the defaults, found false
    // among them.
    Watched w;
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    // The output of what the programs start (unsetup.bat's commands) goes nowhere.
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    // The handle is made inheritable and the process is created with inheritance on; both are
    // needed for the standard handles to reach it.
    UniqueFile nul(CreateFileA("NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                               OPEN_EXISTING, 0, nullptr));
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = startup.hStdOutput = startup.hStdError = nul.get();
    // Process creation takes the command line as a writable buffer, hence the copy of the const
    // argument.
    std::string line = command;
    // Taken before the process is created, so the wall time includes the cost of creation.
    double start = Now();
    UniqueProcessInformation program;
    bool started = CreateOwnedProcess(nullptr, &line[0], TRUE, 0, folder.empty() ? nullptr : folder.c_str(), startup,
                                      program);
    // The started program has its own inherited handle by now, so this one is no longer needed.
    nul.reset();
    if (!started) {
        std::fprintf(stderr, "cannot start: %s (error %lu)\n", command.c_str(), GetLastError());
        return w;
    }
    // The child's own handle when one is watched, else the started program's.
    UniqueHandle childProcess;
    HANDLE target = program.process();
    if (child) {
        target = nullptr;
        // The 2 ms wait serves as the pause between two looks at the process list and as the way
        // out: when the program ends without such a child having been caught, target stays null. A
        // child that cannot be opened is tried again on the next turn.
        while (!target && WaitForSingleObject(program.process(), 2) == WAIT_TIMEOUT) {
            if (DWORD id = FindChild(program.processId(), child)) {
                // Query and read rights serve the memory counters, times and exit code,
                // SYNCHRONIZE the waits. Holding the handle keeps the times and exit code readable
                // after the process has ended.
                childProcess.reset(OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ | SYNCHRONIZE, FALSE, id));
                target = childProcess.get();
            }
        }
    }
    w.found = target != nullptr;
    // FileSize never returns -2, so the first sample is always recorded, even for a file that does
    // not exist yet.
    LONGLONG lastSize = -2;
    auto sample = [&]() {
        PROCESS_MEMORY_COUNTERS counters = {};
        counters.cb = sizeof counters;
        bool answered = GetProcessMemoryInfo(target, &counters, sizeof counters) != FALSE;
        if (answered) {
            w.peakWorkingSet = std::max(w.peakWorkingSet, counters.PeakWorkingSetSize);
            // Both the current and the peak counter are taken into account, so a rise between two
            // samples still counts where the system keeps the peak itself.
            w.peakPrivate = std::max({w.peakPrivate, counters.PagefileUsage, counters.PeakPagefileUsage});
        }
        if (!logToWatch.empty()) {
            LONGLONG size = FileSize(logToWatch);
            // Only a change makes an entry. TimeOfMarker can therefore take the first entry large
            // enough as the moment the text appeared, to within one sampling step.
            if (size != lastSize) {
                w.logGrowth.emplace_back(Now() - start, size);
                lastSize = size;
            }
        }
        return answered;
    };
    if (target) {
        // The wait doubles as the sampling interval. A process that ends during the first wait is
        // never sampled, and its memory peaks stay 0.
        while (WaitForSingleObject(target, 10) == WAIT_TIMEOUT)
            sample();
        PROCESS_MEMORY_COUNTERS counters = {};
        counters.cb = sizeof counters;
        // This answer only fills memoryAfterEnd and is kept out of the peaks, which come from the
        // samples alone.
        w.memoryAfterEnd = GetProcessMemoryInfo(target, &counters, sizeof counters) && counters.PeakWorkingSetSize;
        // Added even when the size has not changed, so that the last interval in PrintCommitShares
        // is closed by the end of the process.
        if (!logToWatch.empty())
            w.logGrowth.emplace_back(Now() - start, FileSize(logToWatch));
        // The recorded times are on another clock than Now(), so the start is found backwards from
        // the end: an end seen at 5.0 s after a life of 4.2 s puts started at 0.8 s.
        double endSeen = Now() - start;
        FILETIME created, ended, kernel, user;
        if (GetProcessTimes(target, &created, &ended, &kernel, &user)) {
            w.seconds = FileTimeSeconds(ended) - FileTimeSeconds(created);
            w.started = endSeen - w.seconds;
        }
        GetExitCodeProcess(target, &w.exitCode);
    }
    // With a child watched, the driver may live on after it. Waiting here keeps the next case from
    // overlapping with it, and wall covers the whole command.
    WaitForSingleObject(program.process(), INFINITE);
    w.wall = Now() - start;
    // No child was caught, so the driver's exit code is all there is to tell; seconds stays 0 and
    // Note falls back on wall.
    if (!target)
        GetExitCodeProcess(program.process(), &w.exitCode);
    return w;
}

std::string Quote(const std::string& text) { return "\"" + text + "\""; }

// ---- the log's cost ----

std::vector<std::string> Lines(const std::string& text)
{
    // A line feed at the very end adds no empty line, while empty lines in between are kept: "a",
    // CR LF, CR LF, "b" gives "a", "" and "b". A last line without a line feed counts as well.
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

struct LogCost {
    // The result of ReplayLog; both times cover the writing only, not opening or closing the file.
    size_t lines = 0;
    size_t writes = 0;     // flushed writes the replay made
    double flushed = 0;    // the lines written as the log writes them, each part flushed
    double unflushed = 0;  // the same bytes with one flush at the end
};

// Writes `lines` again through the program's own log class: the indentation, the text and the
// line end are separate flushed writes, as they are in a run.
LogCost ReplayLog(const std::vector<std::string>& lines, const std::string& path)
{
    LogCost cost;
    cost.lines = lines.size();
    DeleteFileA(path.c_str());
    {
        SetupLog log;
        log.Open(path.c_str(), false);
        double start = Now();
        for (const std::string& line : lines) {
            // The leading spaces tell how deeply the line was nested. A line of nothing but spaces
            // counts as indentation throughout.
            size_t spaces = line.find_first_not_of(' ');
            if (spaces == std::string::npos)
                spaces = line.size();
            // A step is two spaces, so an odd count is rounded down: five spaces give an
            // indentation of four, and the fifth goes out with the text. Without the rounding the
            // two loops could never settle on an odd number.
            while (log.Indentation() < static_cast<int>(spaces & ~size_t(1)))
                log.Indent(SetupLog::Direction::In);
            while (log.Indentation() > static_cast<int>(spaces & ~size_t(1)))
                log.Indent(SetupLog::Direction::Out);
            // Skips the spaces that the log puts in by itself, or they would be written twice.
            log.Write(line.c_str() + log.Indentation()).EndLine();
            cost.writes += (log.Indentation() ? 1 : 0) + (line.size() > spaces ? 1 : 0) + 1;
        }
        // Read inside the block, before the log object ends, so closing the file is not counted.
        cost.flushed = Now() - start;
    }
    DeleteFileA(path.c_str());
    // Text mode turns each line feed into CR LF, which gives the same bytes as the log class
    // writes.
    FILE* file = std::fopen(path.c_str(), "wt");
    double start = Now();
    for (const std::string& line : lines) {
        std::fwrite(line.data(), 1, line.size(), file);
        std::fwrite("\n", 1, 1, file);
    }
    // Without this flush some of the bytes would still lie in the buffer when the clock is read.
    std::fflush(file);
    cost.unflushed = Now() - start;
    std::fclose(file);
    DeleteFileA(path.c_str());
    return cost;
}

// The time at which the watched log first held the text up to `marker`.
double TimeOfMarker(const Watched& w, const std::string& log, const std::string& marker, size_t from = 0)
{
    // The marker's end, not its start, has to be in the file: 13 characters at offset 100 need 113
    // bytes, so of the sizes 90, 110 and 150 the third gives the time. Returns -1 when the log
    // lacks the marker or no sample reached it.
    size_t at = log.find(marker, from);
    if (at == std::string::npos)
        return -1;
    LONGLONG needed = LONGLONG(at + marker.size());
    for (const auto& sample : w.logGrowth)
        if (sample.second >= needed)
            return sample.first;
    return -1;
}

// ---- the benchmark ----

double Median(std::vector<double> values)
{
    // No values give 0. For an even count the upper of the two middle values is taken, so 1, 2, 3,
    // 4 yields 3. The vector comes by value because sorting changes its order.
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Filled by main, which refuses to run with an empty path or an empty list of sizes; Measure
// relies on the latter when it takes sizes.back().
struct Options {
    std::string setup, driver, work;
    std::vector<int> sizes{1000, 5000};
    int runs = 3;
    bool profile = true;
};

// All rounds for one number of files, filled by Measure and read by the tables in Benchmark.
struct SizeResult {
    int files = 0;
    // One entry per round in the order of the rounds, so equal positions under two letters belong
    // to the same round. Benchmark reads with at(), which throws for a letter never noted, so
    // every letter printed there needs a Note call in Measure.
    std::map<char, std::vector<double>> times; // by the letters printed
    std::map<char, SIZE_T> peakWs, peakPrivate;
    // Replays of the logs of the first round only.
    LogCost logA, logD;
    size_t linesA = 0, linesD = 0;
    // Turns false on the first failed case and stays so; it marks the row in the table and decides
    // the exit code.
    bool ok = true;
};

// Divides by 1024 * 1024, so 52428800 bytes print as 50.0, while the MB column for the files in
// Benchmark divides by a million.
std::string Mb(SIZE_T bytes)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", double(bytes) / (1024.0 * 1024.0));
    return text;
}

void Note(SizeResult& r, char what, const Watched& w, int expectedFiles, int copied)
{
    // When the process's own life is not known, the wall time stands in. A failed run is entered
    // as well, so the positions of the rounds stay aligned between the letters.
    r.times[what].push_back(w.seconds > 0 ? w.seconds : w.wall);
    r.peakWs[what] = std::max(r.peakWs[what], w.peakWorkingSet);
    r.peakPrivate[what] = std::max(r.peakPrivate[what], w.peakPrivate);
    // A negative expectedFiles switches the file count off and leaves the exit code as the only
    // test, which the removal uses.
    bool bad = w.exitCode != 0 || (expectedFiles >= 0 && copied != expectedFiles);
    std::printf("  %c: %7.2f s (wall %7.2f s) exit %lu, %s MB peak working set, %s MB private%s%s\n", what,
                w.seconds, w.wall, static_cast<unsigned long>(w.exitCode), Mb(w.peakWorkingSet).c_str(),
                Mb(w.peakPrivate).c_str(), expectedFiles >= 0 ? (", files " + std::to_string(copied)).c_str() : "",
                bad ? "  <-- FAILED" : "");
    // Keeps the progress visible during a long benchmark even when the output goes to a file or a
    // pipe.
    std::fflush(stdout);
    if (bad)
        r.ok = false;
}

// What follows the lone -- is the command line the driver starts. Run gets this whole command and
// watches setup.exe as the driver's child, so the driver's own time stays out of the seconds
// reported.
std::string DriverCommand(const Options& o, const std::string& script, const std::string& transcript,
                          const std::string& program, const std::string& arguments)
{
    return Quote(o.driver) + " --script " + Quote(script) + " --transcript " + Quote(transcript) +
           " --timeout 900 --grace 0.2 -- " + Quote(program) + " " + arguments;
}

void ForgetProduct(const std::string& dest)
{
    // unsetup.bat removes the setup copy and the folders once the program has ended.
    for (int i = 0; i < 100 && Exists(dest); ++i)
        Sleep(100);
    // By now up to ten seconds, 100 waits of 100 ms, have been given to the clean-up. Whatever is
    // left goes here together with the product's key, so that the next run counts as a first
    // installation again.
    RemoveTree(dest);
    SHDeleteKeyA(HKEY_LOCAL_MACHINE, kProductKey);
}

// A log line without its paths: what kind of step wrote it.
std::string LineKind(const std::string& line)
{
    // The text is cut at the first quote or drive path, whichever comes first; find gives the
    // largest value when there is none, so the minimum still works. In "Copy C:\x" the colon is
    // found and the cut moves one back to drop the drive letter too, which leaves "Copy" once the
    // space is trimmed.
    size_t cut = std::min(line.find('"'), line.find(":\\"));
    std::string kind = line.substr(0, cut == std::string::npos ? line.size() : (line[cut] == ':' ? cut - 1 : cut));
    while (!kind.empty() && (kind.back() == ' ' || kind.back() == '\r'))
        kind.pop_back();
    for (char& c : kind)
        if (c == '\t')
            c = ' ';
    // A line that opens with a quoted path has no text before the cut and gets a fixed label, so
    // that all such lines share one entry.
    return kind.empty() ? "(\"source\" -> \"target\")" : kind;
}

// Where the commit's time goes: each interval between two samples of the log's size counts for
// the step that follows the text written so far (the last whole line, or a line begun).
void PrintCommitShares(const Watched& w, const std::string& log)
{
    // Both markers have to be in the log; for a run without a complete commit nothing is printed.
    size_t begin = log.find("Started enqueued file operations.");
    size_t end = log.find("Finished enqueued file operations.");
    if (begin == std::string::npos || end == std::string::npos)
        return;
    std::map<std::string, double> shares;
    double total = 0;
    // Stops one short of the end because each interval needs the following sample to close it.
    for (size_t i = 0; i + 1 < w.logGrowth.size(); ++i) {
        LONGLONG size = w.logGrowth[i].second;
        // Only samples taken while the log stood between the two markers belong to the commit; the
        // missing-file size -1 is dropped here too.
        if (size < LONGLONG(begin) || size > LONGLONG(end))
            continue;
        size_t at = static_cast<size_t>(size);
        // Looks for the last line feed among the bytes written so far. With "ab", LF, "cd" and a
        // size of 5 the line starts at 3 and "cd" is under way; at size 3 the line start equals
        // the size, so the last thing written was the whole line "ab".
        size_t lineStart = log.rfind('\n', at ? at - 1 : 0);
        lineStart = lineStart == std::string::npos ? 0 : lineStart + 1;
        std::string key;
        if (lineStart < at) {
            key = "in the line begun \"" + LineKind(log.substr(lineStart, at - lineStart)) + "\"";
        } else {
            // Starts two back to step over the line feed that ends the wanted line itself;
            // otherwise the search would find that one and the line would come out empty.
            size_t previous = lineStart >= 2 ? log.rfind('\n', lineStart - 2) : std::string::npos;
            previous = previous == std::string::npos ? 0 : previous + 1;
            key = "after \"" + LineKind(log.substr(previous, lineStart - 1 - previous)) + "\"";
        }
        // The whole interval goes to the step seen at its beginning, because the next growth of
        // the log shows only when that step was over.
        double span = w.logGrowth[i + 1].first - w.logGrowth[i].first;
        shares[key] += span;
        total += span;
    }
    // Time and name are swapped so that sorting the pairs in reverse puts the most expensive step
    // first.
    std::vector<std::pair<double, std::string>> sorted;
    for (const auto& share : shares)
        sorted.emplace_back(share.second, share.first);
    std::sort(sorted.rbegin(), sorted.rend());
    std::printf("    the commit's %.2f s by the step under way (what the log last showed):\n", total);
    // Steps below half a percent are left out, so the printed shares can add up to less than 100.
    for (const auto& share : sorted)
        if (share.first >= 0.005 * total)
            std::printf("      %6.2f s %5.1f%%  %s\n", share.first, 100.0 * share.first / total, share.second.c_str());
}

void PrintPhases(const char* what, const Watched& w, const std::string& log)
{
    // Listed in the order they are expected in the log, but each is searched from its beginning.
    // One that ends in CR LF matches only where the line stops after the name, which sets it apart
    // from longer lines starting alike.
    const char* markers[] = {"Setup started",
                             "Command line = ",
                             "Parse command line - ok",
                             "Loading Children",
                             "AdjustInstalledComponents",
                             "CheckLockedFilesAll",
                             "Starting Silent Setup",
                             "Installation type is",
                             "End backup files.",
                             "PrepareInstallation",
                             "DoFilesInstallation",
                             "CopySetupFiles\r\n",
                             "Commiting all operations",
                             "Started enqueued file operations.",
                             "Finished enqueued file operations.",
                             "DoRegistryInstallation",
                             "DismissInstallation(TRUE)",
                             "start deleting backup files",
                             "end deleting backup files",
                             "InstallFinish(TRUE)",
                             "Instalation completed."};
    std::printf("  phases of %s (log growth sampled every 10 ms; seconds since the process began):\n", what);
    double previous = 0;
    for (const char* marker : markers) {
        // A marker that is absent is skipped, and the difference printed for the next one then
        // spans both phases.
        double at = TimeOfMarker(w, log, marker);
        if (at < 0)
            continue;
        // The samples count from the start of the command, the table from the start of the
        // process: text seen at 1.5 s in a process begun at 0.3 s is shown at 1.2 s.
        double t = at - w.started;
        std::string name = marker;
        while (!name.empty() && (name.back() == '\n' || name.back() == '\r'))
            name.pop_back();
        std::printf("    %7.2f  (+%6.2f)  %s\n", t, t - previous, name.c_str());
        previous = t;
    }
    std::printf("    %7.2f  (+%6.2f)  process ended\n", w.seconds, w.seconds - previous);
    PrintCommitShares(w, log);
}

// Measures every case for one number of files. The order within a round matters: c creates the
// tree that r, o, v and k then overwrite, q and n each need an empty folder, and a installs the
// product that d reinstalls and e removes. The targets are cleared between these groups, so each
// round starts from the same state.
SizeResult Measure(const Options& o, int count)
{
    SizeResult r;
    r.files = count;
    std::string dist = o.work + "\\dist" + std::to_string(count);
    std::string dest = o.work + "\\Product";
    std::string single = "benchb";
    // MakeSingleScript places the files below the root of the system drive, so this path matches
    // where that drive is C:.
    std::string destB = "C:\\" + single;
    std::string destC = o.work + "\\copy", destQ = o.work + "\\queue";
    std::string script = o.work + "\\answers.txt";
    std::string transcript = o.work + "\\transcript.txt";
    // The end message is answered with OK, and the default No serves the question about the files
    // left; the check after case e expects just these two boxes.
    WriteText(script, "text \"успешно завершено\" press OK\ndefault press No\n");

    double t0 = Now();
    MakeDistribution(dist, count, o.setup);
    MakeSingleScript(dist, count, single);
    std::printf("%d files: distribution made in %.1f s\n", count, Now() - t0);
    // Leftovers of an interrupted benchmark would turn the first installation into a
    // reinstallation and spoil the file counts.
    ForgetProduct(dest);
    RemoveTree(destB);
    RemoveTree(destC);
    RemoveTree(destQ);

    // The plain loops and queues run as child modes of this same program, so they are timed as
    // whole processes like setup.exe, with start and end included.
    const std::string self = RunningProgramPath();
    char system[MAX_PATH];
    GetSystemDirectoryA(system, MAX_PATH);
    std::string rundll = std::string(system) + "\\rundll32.exe";
    std::string setupDist = dist + "\\setup.exe";

    for (int run = 0; run < o.runs; ++run) {
        std::printf(" run %d\n", run + 1);
        Watched c = Run(Quote(self) + " --copy " + Quote(dist) + " " + Quote(destC) + " " + std::to_string(count), "",
                        nullptr);
        Note(r, 'c', c, count, CountFiles(destC));
        Watched rl = Run(Quote(self) + " --backup " + Quote(dist) + " " + Quote(destC) + " " + std::to_string(count), "",
                         nullptr);
        Note(r, 'r', rl, count, CountFiles(destC));
        // The queue over the installed tree, plain and with the copy style setup.exe queues with.
        Watched plain = Run(Quote(self) + " --queue " + Quote(dist) + " " + Quote(destC) + " " + std::to_string(count),
                            "", nullptr);
        Note(r, 'o', plain, count, CountFiles(destC));
        // The same work as the case before except for the copy style, so v minus o shows what that
        // style costs over existing files.
        Watched newer = Run(Quote(self) + " --queue-newer " + Quote(dist) + " " + Quote(destC) + " " + std::to_string(count),
                        "", nullptr);
        Note(r, 'v', newer, count, CountFiles(destC));
        Watched saving = Run(Quote(self) + " --queue-backup " + Quote(dist) + " " + Quote(destC) + " " +
                                 std::to_string(count),
                             "", nullptr);
        Note(r, 'k', saving, count, CountFiles(destC));
        RemoveTree(destC);

        // BareQueue makes no folders of its own as CopyLoop does; SetupAPI creates them during the
        // commit, and that is part of the figure.
        Watched q = Run(Quote(self) + " --queue " + Quote(dist) + " " + Quote(destQ) + " " + std::to_string(count), "",
                        nullptr);
        Note(r, 'q', q, count, CountFiles(destQ));
        RemoveTree(destQ);
        Watched fresh = Run(Quote(self) + " --queue-newer " + Quote(dist) + " " + Quote(destQ) + " " +
                                std::to_string(count), "", nullptr);
        Note(r, 'n', fresh, count, CountFiles(destQ));
        RemoveTree(destQ);

        // The path goes in without quotes because InstallHinfSection takes the rest of the line as
        // the file name.
        Watched b = Run(Quote(rundll) + " setupapi.dll,InstallHinfSection DefaultInstall 128 " + dist + "\\single.inf",
                        dist, nullptr);
        Note(r, 'b', b, count, CountFiles(destB));
        RemoveTree(destB);

        // The instruction file is given by name alone, which works because the distribution is
        // passed as the current folder.
        Watched a = Run(DriverCommand(o, script, transcript, setupDist, "-w -d " + Quote(dest) + " -a silent.ini"), dist,
                        "setup.exe");
        Note(r, 'a', a, count, CountFiles(dest));
        // Read at once: the reinstallation adds to or replaces this log, and the removal takes the
        // product folder away.
        std::string logAfterA = ReadText(dest + "\\Setup.log");

        // Runs the copy that the installation left in the product folder, but still from the
        // distribution folder, where reinstall.ini lies.
        Watched d = Run(DriverCommand(o, script, transcript, dest + "\\Setup.exe", "-w -a reinstall.ini"), dist,
                        "setup.exe");
        Note(r, 'd', d, count, CountFiles(dest));
        std::string logAfterD = ReadText(dest + "\\Setup.log");

        Watched e = Run(DriverCommand(o, script, transcript, dest + "\\Setup.exe", "-w -a removeall.ini"), dist,
                        "setup.exe");
        // The count is switched off here, since after a removal the number wanted is zero; it is
        // checked separately below.
        Note(r, 'e', e, -1, 0);
        // The end message and the question about the files left (the log): answered OK and No.
        std::string boxes = ReadText(transcript);
        int shown = 0;
        // Finds the boxes that start a line after a line feed; one on the very first line has none
        // before it and is added separately.
        for (size_t at = boxes.find("\nbox "); at != std::string::npos; at = boxes.find("\nbox ", at + 1))
            ++shown;
        if (boxes.compare(0, 4, "box ") == 0)
            ++shown;
        // Unexpected boxes are only reported, whereas files left behind make the whole result a
        // failure.
        if (shown != 2 || boxes.find("unanswered") != std::string::npos)
            std::printf("  e: boxes other than the two expected:\n%s\n", boxes.c_str());
        int left = CountFiles(dest);
        if (left) {
            std::printf("  e: %d files left  <-- FAILED\n", left);
            r.ok = false;
        }
        // One replay is enough for the log table, which later sets it against the median time of
        // all rounds.
        if (run == 0) {
            std::printf("  memory answered after the process ended: %s\n", a.memoryAfterEnd ? "yes" : "no");
            std::vector<std::string> linesA = Lines(logAfterA);
            // When the second log begins with the whole text of the first, that part is cut off,
            // so only the lines the reinstallation wrote are replayed. Otherwise the log is taken
            // as it stands.
            std::vector<std::string> linesD = Lines(logAfterD.size() >= logAfterA.size() &&
                                                            logAfterD.compare(0, logAfterA.size(), logAfterA) == 0
                                                        ? logAfterD.substr(logAfterA.size())
                                                        : logAfterD);
            r.logA = ReplayLog(linesA, o.work + "\\replay.log");
            r.logD = ReplayLog(linesD, o.work + "\\replay.log");
            WriteText(o.work + "\\Setup-" + std::to_string(count) + "-a.log", logAfterA);
            WriteText(o.work + "\\Setup-" + std::to_string(count) + "-d.log", logAfterD);
        }
        ForgetProduct(dest);
    }

    // Applies to the size listed last, which need not be the largest.
    if (o.profile && count == o.sizes.back()) {
        // One more run, not counted: the log on a known path from the start, its growth timed.
        std::string log = o.work + "\\profile.log";
        // The log has to begin with this run, because PrintPhases compares offsets in its text
        // with the file sizes sampled.
        DeleteFileA(log.c_str());
        Watched a = Run(DriverCommand(o, script, transcript, setupDist,
                                      "-w -d " + Quote(dest) + " -l " + Quote(log) + " -a silent.ini"),
                        dist, "setup.exe", log);
        std::string textA = ReadText(log);
        PrintPhases("a first installation", a, textA);
        Watched d = Run(DriverCommand(o, script, transcript, dest + "\\Setup.exe",
                                      "-w -l " + Quote(log) + " -a reinstall.ini"),
                        dist, "setup.exe", log);
        std::string textD = ReadText(log);
        // The reinstallation appends: shift the samples to its own part.
        Watched shifted = d;
        // If the first run left 40000 bytes, a sample of 41500 becomes 1500, which fits the
        // offsets in the text cut off below. Samples from before the new run wrote anything end at
        // zero or less and match no marker.
        for (auto& sample : shifted.logGrowth)
            sample.second -= LONGLONG(textA.size());
        // The minimum keeps substr from throwing should the log now be shorter than the first
        // text.
        PrintPhases("d reinstallation", shifted, textD.substr(std::min(textA.size(), textD.size())));
        // The removal then starts a log of its own, so its samples need no shift.
        DeleteFileA(log.c_str());
        Watched e = Run(DriverCommand(o, script, transcript, dest + "\\Setup.exe",
                                      "-w -l " + Quote(log) + " -a removeall.ini"),
                        dist, "setup.exe", log);
        PrintPhases("e remove-all", e, ReadText(log));
        ForgetProduct(dest);
    }
    RemoveTree(dist);
    return r;
}

// A divisor of zero, from a case without a usable time, prints as 0.00.
std::string Ratio(double x, double y)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", y > 0 ? x / y : 0.0);
    return text;
}

// Measures all sizes first and prints the tables afterwards. Returns 0 when every run was in order
// and 1 when one failed, and the tables are printed in both cases.
int Benchmark(const Options& o)
{
    CreateDirectoryA(o.work.c_str(), nullptr);
    std::vector<SizeResult> results;
    for (int count : o.sizes)
        results.push_back(Measure(o, count));

    std::printf("\nmedians of %d runs (seconds; every figure is a process's life: a, d, e under the test driver)\n",
                o.runs);
    std::printf(
        "  a setup.exe first installation   b InstallHinfSection (rundll32)   c CopyFile loop\n"
        "  q bare SetupAPI queue, default callback   r CopyFile loop saving each target first, then\n"
        "  deleting the saved copies (a reinstallation's limit)   d setup.exe reinstall   e setup.exe remove-all\n"
        "  o the bare queue over the installed tree   v the same with setup.exe's copy style\n"
        "    (SP_COPY_NEWER | SP_COPY_IN_USE_NEEDS_REBOOT: Wine compares both files' versions first)\n"
        "  k the same, each target copied beside itself first and the copies deleted at the end\n\n");
    std::printf("%6s %5s %7s %7s %7s %7s %7s %7s %7s %6s %6s %6s %6s %6s %6s\n", "files", "MB", "a", "b", "c", "q", "r",
                "d", "e", "a/b", "a/c", "a/q", "d/a", "r/c", "d/r");
    for (const SizeResult& r : results) {
        auto m = [&](char k) { return Median(r.times.at(k)); };
        std::printf("%6d %5.0f %7.2f %7.2f %7.2f %7.2f %7.2f %7.2f %7.2f %6s %6s %6s %6s %6s %6s%s\n", r.files,
                    r.files * double(kFileSize) / 1e6, m('a'), m('b'), m('c'), m('q'), m('r'), m('d'), m('e'),
                    Ratio(m('a'), m('b')).c_str(), Ratio(m('a'), m('c')).c_str(), Ratio(m('a'), m('q')).c_str(),
                    Ratio(m('d'), m('a')).c_str(), Ratio(m('r'), m('c')).c_str(), Ratio(m('d'), m('r')).c_str(),
                    r.ok ? "" : "  (a run FAILED)");
    }
    std::printf("\npeak memory, MB: largest peak working set (Wine: VmHWM) / largest private resident (RssAnon)\n");
    std::printf("%6s %13s %13s %13s %13s %13s %13s\n", "files", "a", "d", "e", "b", "q", "c");
    for (const SizeResult& r : results) {
        std::printf("%6d", r.files);
        // The same order as the column titles above; the two have to be changed together.
        for (char k : {'a', 'd', 'e', 'b', 'q', 'c'})
            std::printf(" %13s", (Mb(r.peakWs.at(k)) + " / " + Mb(r.peakPrivate.at(k))).c_str());
        std::printf("\n");
    }
    std::printf("\nthe log: lines a run wrote, the same replayed as flushed writes, and their share of the run\n");
    std::printf("%6s %4s %7s %8s %10s %11s %7s\n", "files", "run", "lines", "writes", "flushed s", "unflushed s",
                "share");
    for (const SizeResult& r : results) {
        // The share sets the replay against the median life of the run: 0.5 s of flushed writes in
        // a run of 10 s gives 5.0%.
        double a = Median(r.times.at('a')), d = Median(r.times.at('d'));
        std::printf("%6d %4s %7zu %8zu %10.3f %11.3f %6.1f%%\n", r.files, "a", r.logA.lines, r.logA.writes,
                    r.logA.flushed, r.logA.unflushed, a > 0 ? 100.0 * r.logA.flushed / a : 0.0);
        std::printf("%6d %4s %7zu %8zu %10.3f %11.3f %6.1f%%\n", r.files, "d", r.logD.lines, r.logD.writes,
                    r.logD.flushed, r.logD.unflushed, d > 0 ? 100.0 * r.logD.flushed / d : 0.0);
    }
    if (results.size() >= 2) {
        const SizeResult& small = results.front();
        const SizeResult& large = results.back();
        // The default sizes give 5.0. A case that grows by less has a fixed cost that weighs on
        // the small run, and one that grows by more gets slower per file. The first and last sizes
        // listed are compared, whatever lies between.
        double n = double(large.files) / small.files;
        std::printf("\ngrowth from %d to %d files (x%.0f; linear = %.1f):", small.files, large.files, n, n);
        for (char k : {'a', 'b', 'c', 'q', 'n', 'r', 'o', 'v', 'k', 'd', 'e'})
            std::printf(" %c %.1f", k, Median(large.times.at(k)) / std::max(1e-9, Median(small.times.at(k))));
        std::printf("\n");
    }
    std::printf("\nthe bare queue with no copy style and with setup.exe's (seconds): q, n into an empty folder;\n"
                "o, v over the installed tree\n");
    std::printf("%6s %7s %7s %7s %7s %7s %7s\n", "files", "q", "n", "n-q", "o", "v", "v-o");
    for (const SizeResult& r : results) {
        auto m = [&](char k) { return Median(r.times.at(k)); };
        std::printf("%6d %7.2f %7.2f %7.2f %7.2f %7.2f %7.2f\n", r.files, m('q'), m('n'), m('n') - m('q'), m('o'),
                    m('v'), m('v') - m('o'));
    }
    // Each case against the CopyFile loop of its own round: the rounds run every case one after
    // the other, so a slow spell of the machine weighs on all of them alike.
    auto roundRatio = [](const SizeResult& r, char what, char base) {
        // Ratios are formed within a round before the median is taken. Times of 10, 12 and 30
        // against 2, 3 and 6 give 5, 4 and 5, so the result is 5, while the ratio of the two
        // medians would be 12 / 3 = 4.
        std::vector<double> ratios;
        const std::vector<double>& x = r.times.at(what);
        const std::vector<double>& y = r.times.at(base);
        for (size_t i = 0; i < x.size() && i < y.size(); ++i)
            if (y[i] > 0)
                ratios.push_back(x[i] / y[i]);
        return Median(ratios);
    };
    std::printf("\nmedians of the per-round ratios to the CopyFile loop (c), and the reinstallation to the first\n"
                "installation of its round; peak memory as peak working set / private resident, MB\n");
    std::printf("%-58s", "case");
    for (const SizeResult& r : results)
        std::printf(" %7d", r.files);
    std::printf("  peak memory\n");
    const struct {
        char what;
        const char* text;
    } rows[] = {
        {'c', "CopyFile loop (the per-file floor)"},
        {'a', "setup.exe first installation"},
        {'b', "Wine's INF installer (InstallHinfSection)"},
        {'q', "bare SetupAPI queue, default callback"},
        {'d', "setup.exe reinstall (setup type 32)"},
        {'k', "bare queue reinstall with a CopyFile backup of every target"},
        {'r', "CopyFile loop saving each target first"},
        {'e', "setup.exe remove-all"},
    };
    // The row for c is set against itself and so shows 1.00 as the yardstick. The memory at the
    // end of a row comes from the last size alone.
    for (const auto& row : rows) {
        std::printf("%-58s", row.text);
        for (const SizeResult& r : results)
            std::printf(" %7.2f", roundRatio(r, row.what, 'c'));
        std::printf("  %s / %s\n", Mb(results.back().peakWs.at(row.what)).c_str(),
                    Mb(results.back().peakPrivate.at(row.what)).c_str());
    }
    std::printf("%-58s", "reinstall / first installation (d/a)");
    for (const SizeResult& r : results)
        std::printf(" %7.2f", roundRatio(r, 'd', 'a'));
    std::printf("\n%-58s", "reinstall / bare queue with backups (d/k)");
    for (const SizeResult& r : results)
        std::printf(" %7.2f", roundRatio(r, 'd', 'k'));
    std::printf("\n%-58s", "first installation / Wine's INF installer (a/b)");
    for (const SizeResult& r : results)
        std::printf(" %7.2f", roundRatio(r, 'a', 'b'));
    std::printf("\n");

    bool ok = true;
    for (const SizeResult& r : results)
        ok = ok && r.ok;
    return ok ? 0 : 1;
}
} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    // The child modes come first and need exactly three values after the mode. Their result
    // becomes the exit code that Run collects and Note judges. The names are compared in full, so
    // --queue does not catch --queue-newer.
    if (args.size() == 4 && args[0] == "--copy")
        return CopyLoop(args[1], args[2], std::atoi(args[3].c_str()));
    if (args.size() == 4 && args[0] == "--backup")
        return BackupLoop(args[1], args[2], std::atoi(args[3].c_str()));
    if (args.size() == 4 && args[0] == "--queue-newer")
        return BareQueue(args[1], args[2], std::atoi(args[3].c_str()), SP_COPY_NEWER | SP_COPY_IN_USE_NEEDS_REBOOT);
    if (args.size() == 4 && args[0] == "--queue-backup")
        return BareQueueWithBackups(args[1], args[2], std::atoi(args[3].c_str()));
    if (args.size() == 4 && args[0] == "--queue")
        return BareQueue(args[1], args[2], std::atoi(args[3].c_str()));

    Options o;
    for (const std::string& a : args) {
        // Gives the text after the prefix, or null when the argument does not start with it:
        // "--runs=5" yields "5". An option with nothing behind the equals sign yields an empty
        // string, not null.
        auto value = [&](const char* name) -> const char* {
            size_t n = std::strlen(name);
            return a.compare(0, n, name) == 0 ? a.c_str() + n : nullptr;
        };
        if (const char* v = value("--setup="))
            o.setup = v;
        else if (const char* v = value("--driver="))
            o.driver = v;
        else if (const char* v = value("--work="))
            o.work = v;
        else if (const char* v = value("--runs="))
            o.runs = std::max(1, std::atoi(v));
        else if (const char* v = value("--sizes=")) {
            // A list given on the command line replaces the default sizes instead of adding to
            // them.
            o.sizes.clear();
            for (const char* p = v; *p;) {
                // atoi stops at the comma, which strchr then steps over: "1000,5000" gives two
                // sizes. A comma at the very end adds none, as the loop finds the terminator next.
                o.sizes.push_back(std::atoi(p));
                p = std::strchr(p, ',');
                if (!p)
                    break;
                ++p;
            }
        } else if (a == "--no-profile")
            o.profile = false;
    }
    // An option left empty ends here like a missing one. Exit code 2 tells wrong usage from a
    // benchmark with failed runs, which returns 1.
    if (o.setup.empty() || o.driver.empty() || o.work.empty() || o.sizes.empty()) {
        std::fprintf(stderr, "usage: install_benchmark --setup=<setup.exe> --driver=<testdriver.exe> --work=<folder> "
                             "[--sizes=1000,5000] [--runs=3] [--no-profile]\n");
        return 2;
    }
    return Benchmark(o);
}
