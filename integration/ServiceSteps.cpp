/*
 * Checks the rights for, and then carries out, the service sections of the current component's
 * script through the Setup API. Both steps get their sections from SectionsOfCurrent, so they
 * agree on what will be touched. InstallServices reads the services' configuration around each
 * section's call and notes a rollback action for whatever differs. A section that fails ends the
 * step with InstallAborted, after its partial changes have been noted.
 */
#include "integration/ServiceSteps.h"

#include "base/Messages.h"
#include "base/Paths.h"
#include "base/Prompt.h"
#include "base/SetupLog.h"
#include "components/Component.h"
#include "engine/InstallError.h"
#include "engine/Installer.h"
#include "engine/ScriptSections.h"
#include "engine/StepContext.h"
#include "integration/Services.h"
#include "resources/resource.h"

#include <set>

namespace {
// The rights probe refused: the message was shown, the run does not start.
const DWORD kRefusedResult = static_cast<DWORD>(-1);
// Field 1 of a service line, the service's name.
const DWORD kServiceNameSize = 261;
const size_t kErrorTextSize = 4096;

bool OnNT(const RunFacts& facts) { return facts.bNT; }

// Puts the service's name in place of the first "%1" of the resource text; a text without that
// marker is used unchanged.
std::string MarkedForDeletionText(const std::string& service)
{
    std::string text = LoadResourceString(IDS_SERVICE_MARKED_FOR_DELETION);
    const size_t at = text.find("%1");
    if (at != std::string::npos)
        text.replace(at, 2, service);
    return text;
}

// The component's service sections that its script has, with the services they name.
std::vector<ServiceSection> PresentSections(Component& component, const std::string& base, unsigned osMajor)
{
    std::vector<ServiceSection> sections;
    for (const std::string& name : ServiceSectionNames(base, osMajor)) {
        if (!SectionExists(component.Handle(), name))
            continue;
        ServiceSection section;
        section.strName = name;
        char service[kServiceNameSize];
        // The walk ends at the first line without a readable name. The names before it are kept,
        // and the section is listed even when it names no service, so the Setup API still gets to
        // process it.
        for (bool more = component.FindLine(name.c_str()); more; more = component.NextLine()) {
            if (!component.GetStringInto(service, sizeof service, 1) || !service[0])
                break;
            section.services.push_back(service);
        }
        sections.push_back(section);
    }
    return sections;
}

// The service sections of the current component when it is installed or removed; none otherwise.
std::vector<ServiceSection> SectionsOfCurrent(StepContext& context, bool& installing)
{
    // `installing` is set on each path, but means nothing when the result is empty: a component
    // that is neither installed nor removed also gives false.
    Component& component = *context.Current();
    installing = component.IsToInstall();
    if (!installing && !component.IsToRemove())
        return {};
    return PresentSections(component, installing ? "DefaultInstall" : "DefaultUninstall", context.Record().m_nOsMajor);
}

// A service can stand on several lines of a section. As a set it is read once, and a rollback does
// not get two repairs for the same service.
std::set<std::string> DistinctNames(const ServiceSection& section)
{
    return std::set<std::string>(section.services.begin(), section.services.end());
}

// The section's services as they are before its call, each with its way back.
struct ServiceBefore {
    std::string strName;
    ServiceConfig config;
};

// Has to run before the section's call: afterwards the earlier configuration can no longer be read
// from the system.
std::vector<ServiceBefore> ReadBefore(const ServiceSection& section, SetupLog& log)
{
    std::vector<ServiceBefore> before;
    for (const std::string& name : DistinctNames(section))
        before.push_back({name, ReadServiceConfig(name, log)});
    return before;
}

// What the section's call changed is taken back by a failed run: a service it made goes while
// its program is still there to be stopped; one it removed or changed comes back once the
// replaced files are back, so that it does not point at a file the rollback took away.
void NoteRepairs(StepContext& context, const std::vector<ServiceBefore>& before)
{
    for (const ServiceBefore& entry : before) {
        // Copies for the closures, which run at rollback, when the `before` list no longer exists.
        const std::string name = entry.strName;
        const ServiceConfig config = entry.config;
        // The service is read again here and compared with its earlier state, so the choice rests
        // on what really changed and not on what the script announced.
        switch (RepairOf(config, ReadServiceConfig(name, context.Log()))) {
        case ServiceRepair::kNone:
            break;
        case ServiceRepair::kDelete:
            context.OnRollback(StepContext::UndoPhase::kBeforeFiles,
                               [name](SetupLog& log) { DeleteCreatedService(name, log); });
            break;
        case ServiceRepair::kRecreate:
            context.OnRollback(StepContext::UndoPhase::kAfterFiles,
                               [name, config](SetupLog& log) { RecreateService(name, config, log); });
            break;
        case ServiceRepair::kReconfigure:
            context.OnRollback(StepContext::UndoPhase::kAfterFiles,
                               [name, config](SetupLog& log) { RestoreServiceConfig(name, config, log); });
            break;
        }
    }
}

// A service whose program is not there installs all the same, but will never start.
void WarnMissingPrograms(const ServiceSection& section, SetupLog& log)
{
    char windows[MAX_PATH] = "";
    // Zero means failure, and a value of MAX_PATH or more means the buffer was too small. Without
    // the Windows folder the program paths cannot be resolved, so no warnings are given.
    const UINT length = GetWindowsDirectoryA(windows, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return;
    for (const std::string& name : DistinctNames(section)) {
        const ServiceConfig config = ReadServiceConfig(name, log);
        // A service that is not there after the call has no program to look for.
        if (!config.bExists)
            continue;
        char expanded[2048] = "";
        const DWORD n = ExpandEnvironmentStringsA(config.strBinary.c_str(), expanded, sizeof expanded);
        // The returned count includes the terminator, so up to 2048 the expansion fitted:
        // "%SystemRoot%\a.exe" becomes, say, "C:\Windows\a.exe". On failure or a longer result the
        // unexpanded text is used.
        const std::string binary = n > 0 && n <= sizeof expanded ? std::string(expanded) : config.strBinary;
        const std::string file = ServiceBinaryFile(binary, windows, IsExistingFile);
        if (!IsExistingFile(file))
            log.Printf("WARNING: service %s: its program \"%s\" does not exist\n", name.c_str(), file.c_str());
    }
}

// Of the section's services, the one the system keeps for deletion; else the section itself.
std::string MarkedService(const ServiceSection& section)
{
    SystemServiceProbe probe;
    if (probe.OpenManager() == 0) {
        for (const std::string& name : section.services) {
            // A service that cannot be opened is passed over, and the search goes on with the next
            // name.
            if (probe.OpenNamed(name) != 0)
                continue;
            const DWORD answer = probe.ChangeNothing();
            // Closed before the answer is looked at, so that the early return does not leave the
            // service open.
            probe.CloseNamed();
            if (answer == ERROR_SERVICE_MARKED_FOR_DELETE)
                return name;
        }
    }
    // Reached when the manager cannot be opened or no service gives that answer; the bracketed
    // section name then takes the service's place in the message.
    return "[" + section.strName + "]";
}

// Logs the error, shows it unless the run is silent, and leaves by throwing InstallAborted, so the
// caller's code behind the call is not reached. NoteRepairs must have run before, or the failed
// section's changes would have no way back.
[[noreturn]] void FailServices(StepContext& context, Component& component, bool installing,
                               const ServiceSection& section, DWORD error)
{
    SetupLog& log = context.Log();
    log.Write("ERROR: Service add\\remove error\n");
    log.Printf("[%s] of %s: error 0x%lX, %s\n", section.strName.c_str(), component.FileName().c_str(), error,
               InfFile::ErrorText(error).c_str());
    if (!context.Record().m_bSilent) {
        // The services are probed only for the one error whose text names a service; for other
        // codes the name stays empty and is not used.
        const std::string service = error == ERROR_SERVICE_MARKED_FOR_DELETE ? MarkedService(section) : std::string();
        const ServiceRefusalMessage message = ServiceFailureMessageOf(installing, component.FileName(), error, service);
        AskRun(message.strText, MB_OK, message.nIcon, 0, message.nMessageId);
    }
    throw InstallAborted{};
}
} // namespace

const StepCondition kServicesOnNT = {"on NT", OnNT, false};

// Two error codes have a text of their own. For any other code the text stays empty, which
// CheckServicePermissions takes as the sign to return the code itself.
ServiceRefusalMessage RefusalMessageOf(DWORD result, const std::string& productName, const std::string& service)
{
    ServiceRefusalMessage message;
    if (result == ERROR_ACCESS_DENIED) {
        message.strText = FormatResourceString(IDS_ADMIN_RIGHTS_REQUIRED, productName.c_str());
        message.nMessageId = IDS_ADMIN_RIGHTS_REQUIRED;
    } else if (result == ERROR_SERVICE_MARKED_FOR_DELETE) {
        message.strText = MarkedForDeletionText(service);
        message.nIcon = MB_ICONERROR;
        message.nMessageId = IDS_SERVICE_MARKED_FOR_DELETION;
    }
    return message;
}

ServiceRefusalMessage ServiceFailureMessageOf(bool installing, const std::string& scriptName, DWORD error,
                                              const std::string& service)
{
    // The product name can be empty here, because the text for a service marked for deletion does
    // not use it.
    if (error == ERROR_SERVICE_MARKED_FOR_DELETE)
        return RefusalMessageOf(error, std::string(), service);
    ServiceRefusalMessage message;
    message.nMessageId = installing ? IDS_SERVICE_ADD_FAILED : IDS_SERVICE_REMOVE_FAILED;
    message.nIcon = MB_ICONERROR;
    char text[kErrorTextSize] = "";
    InfFile::ErrorText(error, text, sizeof text);
    // The system's error text goes on a second line in brackets, as in "...\n(Access is denied.)".
    message.strText = FormatResourceString(message.nMessageId, scriptName.c_str()) + "\n(" + text + ")";
    return message;
}

namespace steps {

// Gives 0 when nothing stands in the way or there are no service sections, kRefusedResult
// (0xFFFFFFFF) once a message has been shown, and otherwise the plain error code, which has not
// been shown to anybody.
DWORD CheckServicePermissions(StepContext& context)
{
    Component& component = *context.Current();
    bool installing = false;
    const std::vector<ServiceSection> sections = SectionsOfCurrent(context, installing);
    if (sections.empty())
        return 0;
    SystemServiceProbe probe;
    const ServiceRefusal refusal = CheckServiceRights(sections, installing, component.FileName(), probe, context.Log());
    if (refusal.dwResult == 0)
        return 0;
    const ServiceRefusalMessage message = RefusalMessageOf(refusal.dwResult, context.Record().m_strProductName,
                                                           refusal.strService);
    if (message.strText.empty())
        return refusal.dwResult;
    context.Log().Write(message.strText).EndLine();
    AskRun(message.strText, MB_OK, message.nIcon, 0, message.nMessageId);
    return kRefusedResult;
}

// Works section by section: if the second fails, the repairs noted for the first are still in the
// context, so a rollback covers both.
DWORD InstallServices(StepContext& context)
{
    Component& component = *context.Current();
    bool installing = false;
    const std::vector<ServiceSection> sections = SectionsOfCurrent(context, installing);
    if (sections.empty())
        return 0;
    SetupLog& log = context.Log();
    // The sections name the programs by the product's own directory ids.
    context.PrepareScript(component);
    for (const ServiceSection& section : sections) {
        log.Write(component.FileName())
            .Write(" :")
            .Write(installing ? "Adding service" : "Removing service")
            .Write(" from [")
            .Write(section.strName)
            .Write("]")
            .EndLine();
        const std::vector<ServiceBefore> before = ReadBefore(section, log);
        // The same call serves both directions, since the Setup API acts on the AddService and
        // DelService lines it finds in the section.
        const BOOL done = SetupInstallServicesFromInfSectionA(component.Handle(), section.strName.c_str(), 0);
        // Taken at once: the registry and service calls behind NoteRepairs could overwrite the
        // thread's last error.
        const DWORD error = done ? 0 : GetLastError();
        // A section that failed half-way may have made some of its services already.
        NoteRepairs(context, before);
        if (!done)
            FailServices(context, component, installing, section, error);
        // Any section that went through asks for a restart, for a removal as well as for an
        // installation.
        context.SetRestartNeeded(true);
        log.Write("Service operation successed.\n");
        if (installing)
            WarnMissingPrograms(section, log);
    }
    return 0;
}

} // namespace steps
