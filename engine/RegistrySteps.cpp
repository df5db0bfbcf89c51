#include "engine/EngineSteps.h"

#include "base/SetupLog.h"
#include "components/Component.h"
#include "engine/InstallError.h"
#include "engine/ScriptSections.h"
#include "engine/StepContext.h"

namespace {
const UINT kInstallFlags = SPINST_INIFILES | SPINST_REGISTRY | SPINST_INI2REG;
} // namespace

namespace steps {

DWORD InstallRegistry(StepContext& context)
{
    Component& component = *context.Current();
    if (!component.IsToInstall() && !component.IsToRemove())
        return 0;
    SetupLog& log = context.Log();
    LogIndent indent(log);
    std::string base = component.IsToInstall() ? "DefaultInstall" : "DefaultUninstall";
    context.PrepareScript(component);
    for (const std::string& section : {base, base + context.OsSuffix()}) {
        log.Write(component.FileName()).Write(": InstallRegistry from [").Write(section).Write("]").EndLine();
        if (!SectionExists(component.Handle(), section))
            continue;
        if (!SetupInstallFromInfSectionA(context.Window(), component.Handle(), section.c_str(), kInstallFlags, nullptr,
                                         nullptr, 0, nullptr, nullptr, nullptr, nullptr))
            RaiseLastError();
    }
    return 0;
}

} // namespace steps
