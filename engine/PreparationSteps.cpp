/*
 * Holds the steps that make a run ready, most of them thin calls into the installer record or the
 * context. Each step gets the StepContext and returns an error code, with 0 for success.
 * BeginJournal and CreateDestinationFolders return 0 even when something failed, so that alone
 * does not end the run. ReinstalledState and RemovedState are no steps but map a component's state
 * bits to new ones.
 */
#include "engine/EngineSteps.h"

#include "engine/Installer.h"
#include "engine/StepContext.h"

#include <cstdio>

namespace steps {

DWORD RefuseUnsafeDestination(StepContext& context) { return context.Record().RefuseUnsafeDestination(); }

DWORD BeginJournal(StepContext& context)
{
    Installer& record = context.Record();
    std::string path = RunJournal::PathFor(record.m_strCompanyName + "-" + record.m_strInternalProductName);
    char description[512];
    std::snprintf(description, sizeof description, "setup type %d into %s", context.SetupType(),
                  context.DestinationPath().c_str());
    if (!context.Journal().Begin(path, description)) {
        // Read before the log is written, since writing may change the last error.
        const DWORD error = GetLastError();
        context.Log().Printf("Can't create the run journal %s (error %lu): a killed run could not be rolled back\n",
                             path.c_str(), static_cast<unsigned long>(error));
    }
    // What the next start already has to do; the rollback takes away only what this run adds.
    record.m_changes.pendingBefore = ReadPendingRenames();
    // Tells a list that was read and found empty from one that was never read.
    record.m_changes.bPendingKnown = true;
    context.Journal().PendingBefore(record.m_changes.pendingBefore);
    return 0;
}

DWORD CreateDestinationFolders(StepContext& context)
{
    const std::string& destination = context.DestinationPath();
    // Must be asked before the loop below; afterwards the folder exists in either case.
    bool existed = GetFileAttributesA(destination.c_str()) != INVALID_FILE_ATTRIBUTES;
    context.NoteFoldersOf(destination);
    // CreateDirectoryA makes one level at a time, so parents must come first. Its result is
    // ignored because it also fails for a level that already exists.
    for (const std::string& level : FolderLevels(destination))
        CreateDirectoryA(level.c_str(), nullptr);
    // Without the destination page nobody else notes that this run made the folder, and a
    // failed first installation must not leave it behind.
    if (!existed && GetFileAttributesA(destination.c_str()) != INVALID_FILE_ATTRIBUTES)
        context.Record().m_bDestinationCreated = true;
    return 0;
}

DWORD SetDirectoryIds(StepContext& context)
{
    context.Record().SetDirectoryIds();
    return 0;
}

DWORD ExtractDistribution(StepContext& context) { return context.Record().ExtractDistribution(); }

// The result is kSelected alone or 0: an installed component loses its other bits, kInstalled
// included.
unsigned ReinstalledState(unsigned state) { return (state & kInstalled) ? static_cast<unsigned>(kSelected) : 0u; }

// Clears one bit and keeps the rest, so kInstalled survives here.
unsigned RemovedState(unsigned state) { return state & ~static_cast<unsigned>(kSelected); }

DWORD LogRunHeader(StepContext& context)
{
    SetupLog& log = context.Log();
    if (!context.IsMaintenance())
        log.Write("Beginning installation at ").TimeStamp().EndLine().EndLine();
    else
        log.Write("\nBeginning maintenance installation at ").TimeStamp().EndLine().EndLine();
    const char* type = context.Record().SetupTypeText();
    // The text may be null, and the line is then written with an empty type.
    log.Write("Installation type is ").Write(type ? type : "").EndLine();
    log.Write("SourcePath      = \"").Write(context.SourcePath()).Write("\"").EndLine();
    log.Write("ExtractorPath   = \"").Write(context.ExtractorPath()).Write("\"").EndLine();
    log.Write("DestinationPath = \"").Write(context.DestinationPath()).Write("\"").EndLine();
    return 0;
}

DWORD SavePreservedFiles(StepContext& context)
{
    context.SavePreservedFiles();
    return 0;
}

} // namespace steps
