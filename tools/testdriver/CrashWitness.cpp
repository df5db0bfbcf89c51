/*
 * Records how watched programs crash, by having the system start this program as the debugger of a
 * dying process. CrashWatch registers that command in the registry, remembers where the log ended
 * and puts the old settings back when destroyed. RunCrashWitness is the other side: it attaches to
 * the dying process, lets it go on, and appends one line to the log when the exception comes back
 * unhandled. The two sides share nothing but the log file, whose path each works out from the
 * Windows folder. Crashes reads the lines added since the watch began.
 */
#include "CrashWitness.h"

#include "UniqueHandle.h"

#include <psapi.h>

#include <cstdio>
#include <cstdlib>

namespace testdriver {

const char kCrashWitnessSwitch[] = "--crash-witness";

namespace {

const char kDebuggerKey[] = "Software\\Microsoft\\Windows NT\\CurrentVersion\\AeDebug";
// A 32-bit and a 64-bit dying process each read their own view of the key.
const REGSAM kViews[] = {KEY_WOW64_64KEY, KEY_WOW64_32KEY};

// Short enough that the two limits below are looked at even while no debug event arrives.
const DWORD kEventWaitMs = 200;
// Without the attach breakpoint (a system that sends none) the process is released anyway.
const DWORD kReleaseAfterMs = 2000;
// A dying process that never ends must not keep its witness for ever.
const DWORD kWitnessLimitMs = 60000;
const DWORD kWow64Breakpoint = 0x4000001F;  // a 32-bit process's breakpoint as 64-bit debuggers see it

std::string WindowsFolder()
{
    char folder[MAX_PATH] = "";
    const UINT length = GetWindowsDirectoryA(folder, MAX_PATH);
    // A length of MAX_PATH or more means the buffer was too small and holds no path, so the fixed
    // folder is used then too.
    return length && length < MAX_PATH ? std::string(folder, length) : std::string("C:\\windows");
}

std::string Hex(unsigned long long value)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "0x%llX", value);
    return buffer;
}

// A missing file counts as 0 bytes, so a watch begun before the log exists reads it from the
// start.
ULONGLONG FileSize(const std::string& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data))
        return 0;
    return (static_cast<ULONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

// Asks for the size first and then for the data. The bytes are kept raw, with their type and any
// terminating zero, so the value can be written back exactly as it was. An empty value counts as
// present.
bool ReadValue(HKEY key, const char* name, DWORD& type, std::string& data)
{
    DWORD size = 0;
    if (RegQueryValueExA(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
        return false;
    data.assign(size, '\0');
    if (size && RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&data[0]), &size) !=
                    ERROR_SUCCESS)
        return false;
    data.resize(size);
    return true;
}

LONG WriteString(HKEY key, const char* name, const std::string& text)
{
    // The size of a REG_SZ value includes the terminating zero, hence the + 1.
    return RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                          static_cast<DWORD>(text.size() + 1));
}

// Several witnesses may write at once: one write per line, appended.
void AppendCrashRecord(const CrashRecord& record)
{
    // With append access alone, each write lands at the current end of the file. Sharing for
    // reading and writing lets other witnesses, and a watch reading the log, have it open at the
    // same time.
    UniqueFile log(CreateFileA(CrashLogPath().c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    const std::string line = FormatCrashRecord(record);
    DWORD written = 0;
    if (!log || !WriteFile(log.get(), line.data(), static_cast<DWORD>(line.size()), &written, nullptr))
        std::fprintf(stderr, "testdriver witness: cannot write %s, error %lu: %s", CrashLogPath().c_str(),
                     GetLastError(), line.c_str());
}

// Gives an empty string for a null process or a failed query, which the caller uses as the sign to
// try again later.
std::string ImageName(HANDLE process)
{
    char name[MAX_PATH] = "";
    return process && GetModuleBaseNameA(process, nullptr, name, MAX_PATH) ? std::string(name) : std::string();
}

}  // namespace

std::string FormatCrashRecord(const CrashRecord& record)
{
    // A record reads "12 app.exe|" followed by the crash text. ParseCrashRecord relies on this
    // order and on the first space and first bar as separators.
    return std::to_string(record.processId) + " " + record.image + "|" + CrashText(record.crash) + "\n";
}

bool ParseCrashRecord(const std::string& line, CrashRecord& record)
{
    record = CrashRecord();
    const size_t space = line.find(' ');
    const size_t bar = line.find('|');
    // The id must not be empty and the bar must come after the first space. The image may be
    // empty, as in a record of a failed attach.
    if (space == 0 || space == std::string::npos || bar == std::string::npos || bar < space)
        return false;
    char* end = nullptr;
    // The end pointer set below points into this string, so it needs a name that outlives the
    // call.
    const std::string id = line.substr(0, space);
    record.processId = static_cast<DWORD>(std::strtoul(id.c_str(), &end, 10));
    // Anything but digits left before the space, as in "12x", makes the line invalid.
    if (*end != '\0')
        return false;
    // The image may contain spaces: in "12 my app.exe|" the space is at 2 and the bar at 13, which
    // leaves the 10 characters between them.
    record.image = line.substr(space + 1, bar - space - 1);
    std::string text = line.substr(bar + 1);
    if (!text.empty() && text.back() == '\r')
        text.pop_back();
    return ParseCrashText(text, record.crash);
}

std::string CrashLogPath() { return WindowsFolder() + "\\TestDriverCrashes.log"; }

CrashWatch::CrashWatch(const std::string& witnessProgram) : m_logStart(FileSize(CrashLogPath()))
{
    // The quotes keep a program path with spaces in one piece. The system fills the two %ld with
    // the id of the dying process and the handle of the event it waits on.
    const std::string command = "\"" + witnessProgram + "\" " + kCrashWitnessSwitch + " %ld %ld";
    for (REGSAM view : kViews) {
        UniqueRegKey key;
        const LONG opened = RegCreateKeyExA(HKEY_LOCAL_MACHINE, kDebuggerKey, 0, nullptr, 0,
                                            KEY_QUERY_VALUE | KEY_SET_VALUE | view, nullptr, key.put(), nullptr);
        // A view that cannot be opened is reported but does not stop the other one from being
        // registered. If both fail, the later error is the one kept.
        if (opened != ERROR_SUCCESS) {
            m_error = "cannot open HKLM\\" + std::string(kDebuggerKey) + ", error " + std::to_string(opened);
            continue;
        }
        SavedView saved;
        saved.view = view;
        saved.debugger.present = ReadValue(key.get(), "Debugger", saved.debugger.type, saved.debugger.data);
        saved.autoStart.present = ReadValue(key.get(), "Auto", saved.autoStart.type, saved.autoStart.data);
        // Saved before anything is written, so the destructor can undo a registration that failed
        // halfway.
        m_saved.push_back(saved);
        LONG written = WriteString(key.get(), "Debugger", command);
        if (written == ERROR_SUCCESS)
            written = WriteString(key.get(), "Auto", "1");  // no question first: the run has nobody to ask
        if (written != ERROR_SUCCESS)
            m_error = "cannot register the crash witness, error " + std::to_string(written);
    }
}

CrashWatch::~CrashWatch()
{
    for (const SavedView& saved : m_saved) {
        UniqueRegKey key;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kDebuggerKey, 0, KEY_SET_VALUE | saved.view, key.put()) != ERROR_SUCCESS)
            continue;
        const std::pair<const char*, const SavedValue*> values[] = {{"Debugger", &saved.debugger},
                                                                    {"Auto", &saved.autoStart}};
        for (const auto& value : values) {
            // A value that did not exist before is deleted rather than left empty, and one that
            // did gets its old type and bytes back.
            if (value.second->present)
                RegSetValueExA(key.get(), value.first, 0, value.second->type,
                               reinterpret_cast<const BYTE*>(value.second->data.data()),
                               static_cast<DWORD>(value.second->data.size()));
            else
                RegDeleteValueA(key.get(), value.first);
        }
    }
}

std::vector<CrashRecord> CrashWatch::Crashes() const
{
    std::vector<CrashRecord> records;
    UniqueFile log(CreateFileA(CrashLogPath().c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, 0, nullptr));
    if (!log)
        return records;
    LARGE_INTEGER start;
    // Skips what earlier runs left in the log, so that an old record with a reused process id is
    // not taken for a new crash.
    start.QuadPart = static_cast<LONGLONG>(m_logStart);
    if (!SetFilePointerEx(log.get(), start, nullptr, FILE_BEGIN))
        return records;
    std::string text;
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(log.get(), buffer, sizeof buffer, &got, nullptr) && got > 0)
        text.append(buffer, got);
    for (size_t from = 0; from < text.size();) {
        size_t end = text.find('\n', from);
        if (end == std::string::npos)
            break;  // a line still being written
        CrashRecord record;
        // A line that cannot be parsed is passed over and the lines after it still count.
        if (ParseCrashRecord(text.substr(from, end - from), record))
            records.push_back(record);
        from = end + 1;
    }
    return records;
}

// Reads the log anew on each call and returns the first record for the process, so a later call
// can find a crash that an earlier one missed.
std::optional<CrashRecord> CrashWatch::CrashOf(DWORD processId) const
{
    for (const CrashRecord& record : Crashes())
        if (record.processId == processId)
            return record;
    return std::nullopt;
}

int RunCrashWitness(DWORD processId, HANDLE attached)
{
    CrashRecord record;
    record.processId = processId;
    if (!DebugActiveProcess(processId)) {
        // With no exception to describe, the reason goes into the place text, so the run still
        // learns that the process died.
        record.crash.place = "died unwatched: the witness could not attach, error " + std::to_string(GetLastError());
        AppendCrashRecord(record);
        // The dying process waits for this event, so it is set on failure too, and only after the
        // record has been written.
        SetEvent(attached);
        return 1;
    }
    HANDLE process = nullptr;  // the system's, from the attach event
    bool released = false;
    bool recorded = false;
    const DWORD start = GetTickCount();
    for (bool ended = false; !ended;) {
        // Unsigned subtraction stays right when the tick count wraps round to zero.
        const DWORD waited = GetTickCount() - start;
        if (waited > kWitnessLimitMs)
            break;
        DEBUG_EVENT event = {};
        if (!WaitForDebugEvent(&event, kEventWaitMs)) {
            // The elapsed time was taken before the wait, so the release comes with the first
            // quiet wait that began more than 2000 ms after the start.
            if (!released && waited > kReleaseAfterMs) {
                SetEvent(attached);
                released = true;
            }
            continue;
        }
        DWORD status = DBG_CONTINUE;
        switch (event.dwDebugEventCode) {
        case CREATE_PROCESS_DEBUG_EVENT:
            // The debugger owns the file handle that comes with this event and has to close it;
            // the process handle is closed by the system.
            if (event.u.CreateProcessInfo.hFile)
                CloseHandle(event.u.CreateProcessInfo.hFile);
            process = event.u.CreateProcessInfo.hProcess;
            record.image = ImageName(process);
            break;
        case LOAD_DLL_DEBUG_EVENT:
            // Each library already loaded is reported on attaching, so these handles would pile up
            // if they were not closed.
            if (event.u.LoadDll.hFile)
                CloseHandle(event.u.LoadDll.hFile);
            break;
        case EXCEPTION_DEBUG_EVENT: {
            const EXCEPTION_RECORD& exception = event.u.Exception.ExceptionRecord;
            const bool breakpoint =
                exception.ExceptionCode == EXCEPTION_BREAKPOINT || exception.ExceptionCode == kWow64Breakpoint;
            // Only the first breakpoint before the release is swallowed. One that arrives later is
            // treated like any other exception.
            if (!released && breakpoint) {
                // The attach itself stops the process once; the dying thread waits for this event.
                SetEvent(attached);
                released = true;
                break;
            }
            // The dying thread's exception comes back for its last chance, nobody having taken it.
            if (!event.u.Exception.dwFirstChance && !recorded) {
                record.crash.code = exception.ExceptionCode;
                record.crash.address = reinterpret_cast<ULONG_PTR>(exception.ExceptionAddress);
                // Looked up now, while the process is stopped at the event and its modules are
                // still loaded.
                record.crash.place = PlaceInProcess(process, record.crash.address);
                if (record.image.empty())
                    record.image = ImageName(process);
                // Written before the process may die: whoever waits for its end finds the line.
                AppendCrashRecord(record);
                recorded = true;
            }
            // The exception is handed back untouched: the program's own handlers get their turn,
            // and a fatal one still ends the process.
            status = DBG_EXCEPTION_NOT_HANDLED;
            break;
        }
        case EXIT_PROCESS_DEBUG_EVENT:
            // This only marks the end; the event is still continued below, which lets the process
            // finish exiting.
            ended = event.dwProcessId == processId;
            break;
        default:
            break;
        }
        ContinueDebugEvent(event.dwProcessId, event.dwThreadId, status);
    }
    // Also reached when the time limit ends the loop, so a witness that attached leaves a record
    // in either case.
    if (!recorded) {
        record.crash.place = "died before the witness saw its exception";
        AppendCrashRecord(record);
    }
    // The loop can end before either the breakpoint or the time limit has set the event.
    if (!released)
        SetEvent(attached);
    return 0;
}

// Names an address as module plus offset, which stays the same when the module loads elsewhere:
// 0x401234 in a module based at 0x400000 ends in "+0x1234". The result is empty when the modules
// cannot be listed or none contains the address.
std::string PlaceInProcess(HANDLE process, unsigned long long address)
{
    HMODULE modules[512];
    DWORD needed = 0;
    if (!process || !EnumProcessModules(process, modules, sizeof modules, &needed))
        return std::string();
    // The size needed can exceed the array when there are more than 512 modules, so the count is
    // cut to what was filled in.
    const DWORD count = needed / sizeof(HMODULE) < 512 ? needed / sizeof(HMODULE) : 512;
    for (DWORD i = 0; i < count; ++i) {
        MODULEINFO info = {};
        if (!GetModuleInformation(process, modules[i], &info, sizeof info))
            continue;
        const unsigned long long base = reinterpret_cast<ULONG_PTR>(info.lpBaseOfDll);
        // The address is compared with the base first, so the subtraction cannot wrap below zero.
        if (address < base || address - base >= info.SizeOfImage)
            continue;
        char name[MAX_PATH] = "";
        if (!GetModuleBaseNameA(process, modules[i], name, MAX_PATH))
            lstrcpynA(name, "?", MAX_PATH);
        return std::string(name) + "+" + Hex(address - base);
    }
    return std::string();
}

}  // namespace testdriver
