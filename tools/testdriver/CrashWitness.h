#pragma once
#include "Transcript.h"

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

namespace testdriver {

// Under Wine a program that dies of an unhandled exception (a page fault, a call of a function
// Wine lacks) reports exit code 0 to its parent, so an exit code cannot tell a crash from success.
// The system itself knows better: a dying process starts the debugger registered for unhandled
// exceptions (the "AeDebug" key), and that program may attach, take the exception's last chance
// and let the process die. For the time of a watch the driver is registered there in witness
// mode: it writes what it saw to the crash log and ends. Nothing is debugged before it crashes.
// (The system cannot start a witness on a stack that has overflowed: WatchedProgram.h.)

// What the witness saw of one process that died.
struct CrashRecord {
    DWORD processId = 0;
    std::string image;      // the program's file name, when it could be read
    TranscriptCrash crash;  // code 0 when only the death is known; `place` then says why
};

// One line of the crash log ("<pid> <image>|<crash text>"), and back.
std::string FormatCrashRecord(const CrashRecord& record);
bool ParseCrashRecord(const std::string& line, CrashRecord& record);

// The one crash log of the machine: "TestDriverCrashes.log" in the Windows folder. The system
// starts the witness with an environment of its own, so the place cannot be handed down.
std::string CrashLogPath();

// For its life the witness is the system's debugger for unhandled exceptions (both registry
// views); crashes of every process of the machine are written to the crash log meanwhile.
class CrashWatch {
public:
    explicit CrashWatch(const std::string& witnessProgram);
    // Gives the system back the debugger it had.
    ~CrashWatch();
    CrashWatch(const CrashWatch&) = delete;
    CrashWatch& operator=(const CrashWatch&) = delete;

    // Empty when crashes are being watched, else why not.
    const std::string& Error() const { return m_error; }

    // The crashes written since the watch began.
    std::vector<CrashRecord> Crashes() const;
    std::optional<CrashRecord> CrashOf(DWORD processId) const;

private:
    struct SavedValue {
        bool present = false;
        DWORD type = REG_SZ;
        std::string data;
    };
    struct SavedView {
        REGSAM view = 0;
        SavedValue debugger;
        SavedValue autoStart;
    };

    std::vector<SavedView> m_saved;
    ULONGLONG m_logStart = 0;
    std::string m_error;
};

// How the system starts the witness: "<driver> --crash-witness <process id> <event>".
extern const char kCrashWitnessSwitch[];

// The witness: attaches to the dying process, releases it by setting `attached`, records the
// exception it dies of and waits for its end. Returns the witness's exit code.
int RunCrashWitness(DWORD processId, HANDLE attached);

// "setup.exe+0x1A2B" for an address inside one of the process's modules, empty otherwise.
std::string PlaceInProcess(HANDLE process, unsigned long long address);

}  // namespace testdriver
