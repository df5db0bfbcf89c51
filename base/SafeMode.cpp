#include "base/SafeMode.h"

#include <windows.h>

const char kSafeModeMutexName[] = "MorvalenSetupSafeMode";

void EnterSafeMode()
{
    // Deliberately never closed: the mutex lives as long as this process.
    HANDLE mutex = CreateMutexA(nullptr, TRUE, kSafeModeMutexName);
    if (mutex && GetLastError() == ERROR_ALREADY_EXISTS)
        CloseHandle(mutex);
}

bool IsSafeMode()
{
    HANDLE mutex = OpenMutexA(SYNCHRONIZE, FALSE, kSafeModeMutexName);
    if (!mutex)
        return false;
    CloseHandle(mutex);
    return true;
}
