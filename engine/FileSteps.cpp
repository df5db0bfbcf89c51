#include "engine/EngineSteps.h"

#include "engine/InstallError.h"
#include "engine/Installer.h"
#include "engine/ScriptSections.h"
#include "engine/StepContext.h"

namespace {
const DWORD kCopyFlags = SP_COPY_NEWER | SP_COPY_IN_USE_NEEDS_REBOOT;
} // namespace

namespace steps {

DWORD PrepareInstallation(StepContext& context)
{
    context.Record().PrepareInstallation();
    return 0;
}

DWORD BeginFileChanges(StepContext& context)
{
    context.Log().Write("Changes :\n");
    context.InstalledComponents().clear();
    return 0;
}

DWORD InstallFiles(StepContext& context)
{
    Component& component = *context.Current();
    if (!component.IsToInstall() && !component.IsToRemove())
        return 0;
    SetupLog& log = context.Log();
    LogIndent indent(log);
    bool install = component.IsToInstall();
    log.Write(install ? "+ Add " : "- Remove ").Write(component.FileName()).EndLine();
    context.PrepareScript(component);
    std::string base = install ? "DefaultInstall" : "DefaultUninstall";
    for (const std::string& section : {base, base + context.OsSuffix()}) {
        log.Write("Install Files from inffile ").Write(component.FileName()).Write(": from [").Write(section)
            .Write("]").EndLine();
        if (!SectionExists(component.Handle(), section))
            continue; // nothing to queue
        if (!SetupInstallFilesFromInfSectionA(component.Handle(), nullptr, context.Queue(), section.c_str(),
                                              context.SourcePath().c_str(), kCopyFlags))
            RaiseLastError();
    }
    return 0;
}

DWORD ListInstalledComponent(StepContext& context)
{
    context.InstalledComponents() += "," + context.Current()->FileName();
    return 0;
}

DWORD EndFileChanges(StepContext& context)
{
    context.InstalledComponents() += ",";
    context.Log().EndLine();
    return 0;
}

DWORD QueueScriptCopyDeletion(StepContext& context)
{
    SetupQueueDeleteA(context.Queue(), context.DestinationPath().c_str(), context.Current()->FileName().c_str());
    return 0;
}

DWORD QueueSetupIniDeletion(StepContext& context)
{
    SetupQueueDeleteA(context.Queue(), context.DestinationPath().c_str(), "Setup.ini");
    return 0;
}

DWORD CopySetupFiles(StepContext& context)
{
    context.Record().CopySetupFiles();
    return 0;
}

DWORD RemoveComponentFolders(StepContext& context)
{
    context.Record().RemoveComponentFolders();
    return 0;
}

DWORD CommitFileQueue(StepContext& context)
{
    Installer& record = context.Record();
    if (!SetupCommitFileQueueA(context.Window(), context.Queue(), Installer::QueueCallback, &record))
        RaiseLastError();
    return 0;
}

} // namespace steps
