#include "WatchedProgram.h"

#include <new>

namespace testdriver {
namespace {

// See the class comment: only 32-bit programs are debugged, and a build's driver runs its own kind.
const bool kDebugTheProgram = sizeof(void*) == 4;

const DWORD kEventWaitMs = 100;     // how often the debug thread looks whether it is to stop
const DWORD kEndReportedMs = 5000;  // how long the end of a process may take to reach the debug thread
const DWORD kWow64Breakpoint = 0x4000001F;  // a 32-bit process's breakpoint as 64-bit debuggers see it
const int kStartAttempts = 5;

}  // namespace

WatchedProgram::WatchedProgram(const std::string& witnessProgram) : m_crashes(witnessProgram) {}

WatchedProgram::~WatchedProgram()
{
    if (!m_thread)
        return;
    InterlockedExchange(&m_stop, 1);
    WaitForSingleObject(m_thread.get(), INFINITE);
}

bool WatchedProgram::Start(const std::string& commandLine, const std::string& workingFolder, DWORD& error,
                           DWORD creationFlags)
{
    m_commandLine = commandLine;
    m_workingFolder = workingFolder;
    m_creationFlags = creationFlags;
    if (!kDebugTheProgram) {
        if (!CreateTheProcess(0)) {
            error = m_startError;
            return false;
        }
        return true;
    }
    m_started.reset(CreateEventA(nullptr, TRUE, FALSE, nullptr));
    if (!m_started) {
        error = GetLastError();
        return false;
    }
    // Only the thread that starts a debuggee may take its debug events, so it starts it too.
    m_thread.reset(CreateThread(nullptr, 0, DebugThreadMain, this, 0, nullptr));
    if (!m_thread) {
        error = GetLastError();
        return false;
    }
    HANDLE waits[] = {m_started.get(), m_thread.get()};
    WaitForMultipleObjects(2, waits, FALSE, INFINITE);
    if (!m_process) {
        WaitForSingleObject(m_thread.get(), INFINITE);
        error = m_startError;
        return false;
    }
    return true;
}

std::optional<TranscriptCrash> WatchedProgram::Crash()
{
    // The debug thread ends with the process's exit event, which follows any second chance.
    if (m_thread && WaitForSingleObject(m_thread.get(), kEndReportedMs) == WAIT_OBJECT_0 && m_debuggedCrash)
        return m_debuggedCrash;
    if (std::optional<CrashRecord> record = m_crashes.CrashOf(m_processId))
        return record->crash;
    return std::nullopt;
}

std::vector<CrashRecord> WatchedProgram::OtherCrashes() const
{
    std::vector<CrashRecord> others;
    for (const CrashRecord& record : m_crashes.Crashes())
        if (record.processId != m_processId)
            others.push_back(record);
    return others;
}

bool WatchedProgram::CreateTheProcess(DWORD debugFlags)
{
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    UniqueProcessInformation started;
    // Wine, short of resources on a loaded machine, now and then fails a start with an internal
    // error that the next try does not meet: a test must not fail for that.
    for (int attempt = 1;; ++attempt) {
        std::string commandLine = m_commandLine;
        if (CreateOwnedProcess(nullptr, &commandLine[0], FALSE, m_creationFlags | debugFlags,
                               m_workingFolder.empty() ? nullptr : m_workingFolder.c_str(), startup, started))
            break;
        m_startError = GetLastError();
        if (m_startError != ERROR_INTERNAL_ERROR || attempt == kStartAttempts)
            return false;
        Sleep(attempt * 200);
    }
    m_processId = started.processId();
    m_process = started.releaseProcess();
    return true;
}

DWORD WINAPI WatchedProgram::DebugThreadMain(void* self) noexcept
{
    WatchedProgram& watched = *static_cast<WatchedProgram*>(self);
    // The thread's end tells Start as well as the event does; a start that threw is one that failed.
    try {
        const bool started = watched.CreateTheProcess(DEBUG_ONLY_THIS_PROCESS);
        SetEvent(watched.m_started.get());
        if (started)
            watched.DebugLoop();
        return 0;
    } catch (const std::bad_alloc&) {
        watched.m_startError = ERROR_NOT_ENOUGH_MEMORY;
    } catch (...) {
        watched.m_startError = ERROR_GEN_FAILURE;
    }
    return 1;
}

void WatchedProgram::DebugLoop()
{
    for (;;) {
        DEBUG_EVENT event = {};
        if (!WaitForDebugEvent(&event, kEventWaitMs)) {
            if (m_stop)
                return;
            continue;
        }
        DWORD status = DBG_CONTINUE;
        bool ended = false;
        switch (event.dwDebugEventCode) {
        case CREATE_PROCESS_DEBUG_EVENT:
            // The process and thread handles of the event are the system's; the file is ours.
            if (event.u.CreateProcessInfo.hFile)
                CloseHandle(event.u.CreateProcessInfo.hFile);
            break;
        case LOAD_DLL_DEBUG_EVENT:
            if (event.u.LoadDll.hFile)
                CloseHandle(event.u.LoadDll.hFile);
            break;
        case EXCEPTION_DEBUG_EVENT:
            status = OnException(event.u.Exception);
            break;
        case EXIT_PROCESS_DEBUG_EVENT:
            ended = event.dwProcessId == m_processId;
            break;
        default:
            break;
        }
        ContinueDebugEvent(event.dwProcessId, event.dwThreadId, status);
        if (ended || m_stop)
            return;
    }
}

DWORD WatchedProgram::OnException(const EXCEPTION_DEBUG_INFO& exception)
{
    const EXCEPTION_RECORD& record = exception.ExceptionRecord;
    // The loader stops once for a debugger at the start; that one is ours to pass over.
    if (!m_initialBreakpointSeen &&
        (record.ExceptionCode == EXCEPTION_BREAKPOINT || record.ExceptionCode == kWow64Breakpoint)) {
        m_initialBreakpointSeen = true;
        return DBG_CONTINUE;
    }
    // A second chance means that no handler of the program took it: the program dies of it.
    if (!exception.dwFirstChance && !m_debuggedCrash) {
        TranscriptCrash crash;
        crash.code = record.ExceptionCode;
        crash.address = reinterpret_cast<ULONG_PTR>(record.ExceptionAddress);
        crash.place = PlaceInProcess(m_process.get(), crash.address);
        m_debuggedCrash = crash;
    }
    // First chances belong to the program's own handlers, whatever they are.
    return DBG_EXCEPTION_NOT_HANDLED;
}

}  // namespace testdriver
