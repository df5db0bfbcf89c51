#include "engine/EngineSteps.h"

#include "engine/Installer.h"
#include "engine/StepContext.h"

namespace steps {

DWORD DecideRestart(StepContext& context)
{
    if (!context.RestartNeeded() && context.Queue() != INVALID_HANDLE_VALUE) {
        INT flags = SetupPromptReboot(context.Queue(), context.Window(), TRUE);
        if (flags != -1 && (flags & (SPFILEQ_FILE_IN_USE | SPFILEQ_REBOOT_RECOMMENDED)))
            context.SetRestartNeeded(true);
    }
    if (context.Record().IsRebootProhibited())
        context.SetRestartNeeded(false);
    context.Log().Write("Reboot needed = ").WriteInt(context.RestartNeeded() ? 1 : 0).EndLine();
    return 0;
}

DWORD JournalRecordBeforeFinish(StepContext& context)
{
    context.Record().JournalRecordBeforeFinish();
    return 0;
}

DWORD InstallFinish(StepContext& context)
{
    context.Record().InstallFinish();
    return 0;
}

DWORD WriteInstalledMarker(StepContext& context)
{
    std::string marker = context.DestinationPath() + "\\Setup.ini";
    if (GetFileAttributesA(marker.c_str()) == INVALID_FILE_ATTRIBUTES)
        context.NoteCreatedFile(marker);
    else
        context.BackupFile(marker);
    WritePrivateProfileStringA("Setup", "Installed", "1", marker.c_str());
    WritePrivateProfileStringA(nullptr, nullptr, nullptr, marker.c_str()); // flush a cached profile
    return 0;
}

DWORD JournalCommitted(StepContext& context)
{
    context.Journal().Committed();
    return 0;
}

DWORD DismissInstallation(StepContext& context)
{
    context.Record().DismissInstallation(true);
    return 0;
}

DWORD RemoveEmptiedDestination(StepContext& context)
{
    RemoveDirectoryA(context.DestinationPath().c_str()); // only when empty
    return 0;
}

DWORD LogCompletion(StepContext& context)
{
    context.Log().Write("\n; Instalation completed.\n");
    return 0;
}

DWORD MoveLogToProduct(StepContext& context)
{
    context.Log().MoveToAndContinue(context.DestinationPath() + "\\Setup.log");
    return 0;
}

} // namespace steps
