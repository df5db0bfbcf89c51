#pragma once
#include "CrashWitness.h"
#include "UniqueHandle.h"

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

namespace testdriver {

// A program started so that its crash cannot pass for success (see CrashWitness.h for why the
// exit code cannot tell).
//
// A 32-bit program is started as the debuggee of a thread of its own (DEBUG_ONLY_THIS_PROCESS:
// the processes it starts are not debugged). The thread does nothing but take the debug events and
// continue them at once, so the program never waits for its caller; the loader's breakpoint is
// passed over, every other exception goes to the program's own handlers first, and one that
// comes back for its second chance is what the program dies of. Only a debugger sees a stack
// overflow: the system cannot start the crash witness on the exhausted stack.
//
// A 64-bit program is not debugged: mingw's 64-bit C++ exceptions go wrong in a debugged process
// (its unwinder overwrites the context the system's exception dispatcher later restores), and
// that would change the program under test. The crash witness sees its crashes, all but a stack
// overflow. The witness is registered for the life of the object in both cases and also sees
// the processes the program starts.
class WatchedProgram {
public:
    explicit WatchedProgram(const std::string& witnessProgram);
    // Waits for the debug thread; a debuggee still running then ends with it.
    ~WatchedProgram();
    WatchedProgram(const WatchedProgram&) = delete;
    WatchedProgram& operator=(const WatchedProgram&) = delete;

    // Empty when crashes are fully watched, else what is not.
    const std::string& WatchError() const { return m_crashes.Error(); }

    // Starts `commandLine` in `workingFolder` (empty: the caller's own) with CreateProcess's
    // `creationFlags`; false with the Windows error when it cannot be started.
    bool Start(const std::string& commandLine, const std::string& workingFolder, DWORD& error,
               DWORD creationFlags = 0);

    HANDLE Process() const { return m_process.get(); }
    DWORD ProcessId() const { return m_processId; }

    // Once the process has ended: the exception it died of, if any.
    std::optional<TranscriptCrash> Crash();
    // The crashes of other processes the witness wrote meanwhile.
    std::vector<CrashRecord> OtherCrashes() const;

private:
    static DWORD WINAPI DebugThreadMain(void* self) noexcept;
    bool CreateTheProcess(DWORD debugFlags);
    void DebugLoop();
    // Continue status for one exception; records it when it is a crash.
    DWORD OnException(const EXCEPTION_DEBUG_INFO& exception);

    CrashWatch m_crashes;
    std::string m_commandLine;
    std::string m_workingFolder;
    DWORD m_creationFlags = 0;
    UniqueKernelObject m_thread;   // the debug thread, for a debuggee
    UniqueKernelObject m_started;  // set once the start has succeeded or failed
    UniqueKernelObject m_process;
    DWORD m_processId = 0;
    DWORD m_startError = 0;
    volatile LONG m_stop = 0;

    // Written by the debug thread only, read once it has ended.
    bool m_initialBreakpointSeen = false;
    std::optional<TranscriptCrash> m_debuggedCrash;
};

}  // namespace testdriver
