/*
 * Stores the identifier reader's COM port in the registry, where the step takes the port from the
 * run's record and the global function does the writing. The port is written only if the product
 * script asks for it.
 */
#include "integration/ReaderPort.h"

#include "base/Handles.h"
#include "base/SetupLog.h"
#include "engine/Installer.h"
#include "engine/StepContext.h"
#include "script/InfFile.h"

// The extern declaration in the header gives this const array external linkage; without it the
// name would be private to this unit.
const char kReaderTuningKey[] = "SOFTWARE\\Morvalen\\External TM Reader";

bool WriteReaderTuning(SetupLog& log, DWORD comPort)
{
    UniqueRegKey key;
    // Only what the write needs: the reader's other settings are not ours to read or change.
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, kReaderTuningKey, 0, nullptr, 0,
                        KEY_READ | KEY_CREATE_SUB_KEY | KEY_SET_VALUE, nullptr, key.put(), nullptr) != ERROR_SUCCESS)
        return false;
    // The registry functions return their error code directly, so GetLastError is not consulted.
    // An existing value is replaced.
    if (RegSetValueExA(key.get(), "ComPort", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&comPort), sizeof(comPort)) !=
        ERROR_SUCCESS) {
        log.Write("\nCan't add value to registry");
        return false;
    }
    return true;
}

DWORD steps::WriteReaderTuning(StepContext& context)
{
    // The write's result is dropped: a port that could not be stored does not stop the run.
    if (!context.ProductScript().FindLine("Settings", "Tuning"))
        return 0;
    ::WriteReaderTuning(context.Log(), static_cast<DWORD>(context.Record().m_nComPort));
    return 0;
}
