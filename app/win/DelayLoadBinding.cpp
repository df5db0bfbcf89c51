#include "app/win/DelayLoadBinding.h"

#include "base/SystemLibrary.h"

#include <windows.h>

#include <delayimp.h>

#include <cstdio>
#include <cstring>

namespace {
DelayLoadFailureReport g_report = nullptr;

// Before every other constructor of the program: from here on a DLL that anyone in the
// process (a system DLL too) loads by name comes from the system folder.
__attribute__((constructor(101))) void RestrictSearchAtStart() { RestrictDllSearchToSystemFolder(); }

bool IsBareFileName(const char* name) { return name && *name && !std::strpbrk(name, "\\/:"); }

std::string SystemFolderText()
{
    const std::string folder = SystemFolder();
    return folder.empty() ? std::string("<system folder unknown>") : folder;
}

LONG g_endingThread = 0;

[[noreturn]] void EndRun(const std::string& text, UINT exitCode)
{
    const LONG self = static_cast<LONG>(GetCurrentThreadId());
    const LONG first = InterlockedCompareExchange(&g_endingThread, self, 0);
    if (first == 0) {
        OutputDebugStringA(text.c_str());
        if (g_report)
            g_report(text);
        else
            MessageBoxA(nullptr, text.c_str(), nullptr, MB_OK | MB_ICONERROR | MB_TASKMODAL);
    } else if (first != self) {
        Sleep(INFINITE); // the first failure's thread tells the user and ends the run
    }
    // Reached again on the same thread when the report itself could not be bound (user32 is
    // delay-loaded too): the run ends without a word.
    ExitProcess(exitCode);
}

[[noreturn]] void CannotLoad(const char* dll, DWORD error)
{
    char text[MAX_PATH + 200];
    std::snprintf(text, sizeof text, "Can't load %s from %s (error %lu)!", dll ? dll : "<unnamed DLL>",
                  SystemFolderText().c_str(), static_cast<unsigned long>(error));
    EndRun(text, ERROR_MOD_NOT_FOUND);
}

[[noreturn]] void CannotFind(const DelayLoadInfo& info)
{
    char function[32];
    const char* name = info.dlp.szProcName;
    if (!info.dlp.fImportByName) {
        std::snprintf(function, sizeof function, "#%lu", static_cast<unsigned long>(info.dlp.dwOrdinal));
        name = function;
    }
    char text[600];
    std::snprintf(text, sizeof text, "Can't find function %.256s in %s (error %lu)!", name, info.szDll,
                  static_cast<unsigned long>(info.dwLastError));
    EndRun(text, ERROR_PROC_NOT_FOUND);
}

// The hooks are called from the runtime's C helper, which nothing may be thrown through: a hook
// that throws ends the run as a failed load does, without a word (the report may be what threw).
FARPROC WINAPI OnDelayLoadNote(unsigned note, PDelayLoadInfo info) noexcept
{
    if (note != dliNotePreLoadLibrary)
        return nullptr;
    try {
        // Answering nothing would make the helper call LoadLibraryA with the bare name, which is
        // the search this hook is here to avoid: a DLL that is not in the system folder ends the run.
        if (!IsBareFileName(info->szDll))
            CannotLoad(info->szDll, ERROR_INVALID_NAME);
        UniqueLibrary library = LoadSystemLibrary(info->szDll);
        if (!library)
            CannotLoad(info->szDll, GetLastError());
        return reinterpret_cast<FARPROC>(library.release()); // the helper keeps it for the run
    } catch (...) {
        ExitProcess(ERROR_MOD_NOT_FOUND);
    }
}

FARPROC WINAPI OnDelayLoadFailure(unsigned note, PDelayLoadInfo info) noexcept
{
    try {
        if (note == dliFailGetProc)
            CannotFind(*info);
        CannotLoad(info->szDll, info->dwLastError);
    } catch (...) {
        ExitProcess(note == dliFailGetProc ? ERROR_PROC_NOT_FOUND : ERROR_MOD_NOT_FOUND);
    }
}
} // namespace

// The delay-load helper's hooks (the runtime's own are empty).
PfnDliHook __pfnDliNotifyHook2 = OnDelayLoadNote;
PfnDliHook __pfnDliFailureHook2 = OnDelayLoadFailure;

void SetDelayLoadFailureReport(DelayLoadFailureReport report) { g_report = report; }
