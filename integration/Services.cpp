/*
 * Probes, reads, repairs and resolves Windows services for an installation that may have to be
 * undone. CheckServiceRights runs first and drives a ServiceProbe through a fixed order: manager
 * open, service open, test writes, service closed, manager closed. For the rollback,
 * ReadServiceConfig takes a snapshot, RepairOf compares it with a later one, and the answer names
 * which of DeleteCreatedService, RecreateService and RestoreServiceConfig fits. The repairs share
 * no state: each opens its own handles, and a failure ends in the log instead of reaching the
 * caller. ServiceBinaryFile stands apart and turns a service's command line into a file path.
 */
#include "integration/Services.h"

#include "base/SetupLog.h"

#include <cstring>

namespace {
// Both prefixes are matched without regard to case. The closing backslash of this one is kept when
// the prefix is replaced, so it also serves as the separator after the Windows folder.
const char kSystemRootPrefix[] = "\\SystemRoot\\";
const char kObjectPrefix[] = "\\??\\";
// How long a rollback waits for a service it made to stop before deleting it.
const DWORD kStopWaitMs = 15000;
// With 15000 ms to wait this gives at most 75 polls.
const DWORD kStopPollMs = 200;

// The length is tested first, so the comparison never reads past the end of a short text. The
// invariant locale keeps the answer the same whatever language the user has set.
bool StartsWithNoCase(const std::string& text, const char* prefix)
{
    const size_t n = std::strlen(prefix);
    return text.size() >= n && CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, text.c_str(), static_cast<int>(n),
                                              prefix, static_cast<int>(n)) == CSTR_EQUAL;
}

// A colon in second place or a leading backslash counts as a root, so "\SystemRoot\..." passes
// too; ServiceBinaryFile must therefore test for that prefix before it asks here.
bool HasRoot(const std::string& path)
{
    return (path.size() >= 2 && path[1] == ':') || (!path.empty() && path[0] == '\\');
}

// A NUL-separated list ended by an empty name, as the service manager hands it out.
std::string CopyNameList(const char* list)
{
    std::string names;
    if (!list)
        return names;
    while (*list) {
        const size_t n = std::strlen(list);
        // The name is copied with its NUL, but the empty name that ends the list is not. "RpcSs",
        // "Tcpip" and the end mark become 12 characters, 6 for each name; the zero that c_str()
        // puts after them then serves as the end mark when the list is handed back to the service
        // manager.
        names.append(list, n + 1);
        list += n + 1;
    }
    return names;
}

// For the optional texts of CreateServiceA, where null means "none" or, for the account,
// LocalSystem.
const char* OrNull(const std::string& text) { return text.empty() ? nullptr : text.c_str(); }

// An empty description is a real request here: the service manager then removes the text it has.
// The handle must have been opened with the right to change the configuration.
void SetDescription(SC_HANDLE service, const std::string& description)
{
    SERVICE_DESCRIPTIONA text = {const_cast<char*>(description.c_str())};
    ChangeServiceConfig2A(service, SERVICE_CONFIG_DESCRIPTION, &text);
}

// A service the failed run made may be running from a file the rollback is about to delete.
void StopAndWait(SC_HANDLE service, const std::string& name, SetupLog& log)
{
    // Waits at most about 15 seconds and returns nothing: whether the service stopped, refused or
    // hung, the caller goes on to delete it. Needs a handle with the stop and query-status rights.
    SERVICE_STATUS status = {};
    if (!QueryServiceStatus(service, &status) || status.dwCurrentState == SERVICE_STOPPED)
        return;
    // ERROR_SERVICE_NOT_ACTIVE means the service ended by itself between the query and this call.
    // That is no failure, and the first poll below then sees it stopped.
    if (!ControlService(service, SERVICE_CONTROL_STOP, &status) && GetLastError() != ERROR_SERVICE_NOT_ACTIVE) {
        log.Printf("Rollback: cannot stop service %s, error %lu\n", name.c_str(), GetLastError());
        return;
    }
    // The stop request returns before the service has ended, so the state is polled. Only the
    // sleeps are counted, not the time the queries take.
    for (DWORD waited = 0; waited < kStopWaitMs; waited += kStopPollMs) {
        if (!QueryServiceStatus(service, &status) || status.dwCurrentState == SERVICE_STOPPED)
            return;
        Sleep(kStopPollMs);
    }
    log.Printf("Rollback: service %s did not stop\n", name.c_str());
}

// Opens with just the access the caller's repair needs. On failure the reason is already logged,
// so callers only test the handle and leave.
UniqueServiceHandle OpenLocalManager(DWORD access, const std::string& name, SetupLog& log)
{
    UniqueServiceHandle manager(OpenSCManagerA(nullptr, SERVICES_ACTIVE_DATABASEA, access));
    if (!manager)
        log.Printf("Rollback: cannot open the service manager for service %s, error %lu\n", name.c_str(),
                   GetLastError());
    return manager;
}
} // namespace

std::vector<std::string> ServiceSectionNames(const std::string& base, unsigned osMajor)
{
    // With base "Viewer" and major version 5 this gives "Viewer.Services" and
    // "Viewer.NT5.Services".
    return {base + ".Services", base + ".NT" + std::to_string(osMajor) + ".Services"};
}

ServiceRefusal CheckServiceRights(const std::vector<ServiceSection>& sections, bool installing,
                                  const std::string& scriptName, ServiceProbe& probe, SetupLog& log)
{
    DWORD code = 0;
    std::string refusing;
    // The break in the inner loop leaves only the list of names. This flag lets the manager still
    // be closed before the outer loop ends.
    bool stopped = false;
    for (const ServiceSection& section : sections) {
        if (stopped)
            break;
        // The manager is opened anew for each section and closed at the end of it. When it does
        // not open there is nothing to close, so the break may skip CloseManager; the error stays
        // in the code and no service name goes with it.
        code = probe.OpenManager();
        if (code != 0) {
            log.Printf("Cannot open the service manager to check [%s], error %lu\n", section.strName.c_str(), code);
            break;
        }
        log.Write("Check permission adding service - Open sevice manager\n");
        for (const std::string& name : section.services) {
            log.Write(scriptName)
                .Write(" :")
                .Write(installing ? "Checking permission Adding service " : "Checking permission Removing service ")
                .Write(name)
                .EndLine();
            log.Write("from[").Write(section.strName).Write("]").EndLine();
            const DWORD opened = probe.OpenNamed(name);
            // Set only when installing; for a removal it stays 0, so the loop goes through the
            // remaining names.
            DWORD refused = 0;
            if (opened != 0) {
                if (opened != ERROR_SERVICE_DOES_NOT_EXIST)
                    log.Printf("Cannot open service %s with full access, error %lu\n", name.c_str(), opened);
                // Not even opened for a change: refused as a write-back would be.
                if (installing && (opened == ERROR_ACCESS_DENIED || opened == ERROR_SERVICE_MARKED_FOR_DELETE))
                    refused = opened;
            } else if (installing) {
                // The group is written back first. Unreadable security ends the check of this
                // service without a refusal, and only a successful write-back leads on to
                // ChangeNothing. Any other error is a refusal.
                refused = probe.RewriteGroup();
                if (refused == ServiceProbe::kUnreadable) {
                    log.Printf("Cannot read the security of service %s: passed over\n", name.c_str());
                    refused = 0;
                } else if (refused == 0) {
                    // Some systems keep the security to themselves; a change of nothing tells the same.
                    refused = probe.ChangeNothing();
                }
            }
            // CloseNamed belongs only to a successful OpenNamed. It runs before the refusal is
            // handled, so the break below leaves no service open.
            if (opened == 0)
                probe.CloseNamed();
            if (refused != 0) {
                code = refused;
                refusing = name;
                log.Write("Service ").Write(name).Write(" exist, but not permit operation with one\n");
                stopped = true;
                break;
            }
        }
        probe.CloseManager();
    }
    ServiceRefusal refusal;
    // Only these two errors are handed on. Any other one has stopped the probe and been logged,
    // but the result stays 0 and the name empty.
    if (code == ERROR_ACCESS_DENIED || code == ERROR_SERVICE_MARKED_FOR_DELETE) {
        refusal.dwResult = code;
        refusal.strService = refusing;
    }
    return refusal;
}

DWORD SystemServiceProbe::OpenManager()
{
    // The create right is asked for as well, so an account that may not add services is already
    // refused at this point.
    m_hManager.reset(OpenSCManagerA(nullptr, SERVICES_ACTIVE_DATABASEA, GENERIC_EXECUTE | SC_MANAGER_CREATE_SERVICE));
    return m_hManager ? 0 : GetLastError();
}

void SystemServiceProbe::CloseManager() { m_hManager.reset(); }

DWORD SystemServiceProbe::OpenNamed(const std::string& name)
{
    // Full access covers what both RewriteGroup and ChangeNothing need, so one handle serves the
    // two tests.
    m_hService.reset(OpenServiceA(m_hManager.get(), name.c_str(), SERVICE_ALL_ACCESS));
    return m_hService ? 0 : GetLastError();
}

void SystemServiceProbe::CloseNamed() { m_hService.reset(); }

// Must follow a successful OpenNamed. Errors while reading come back as kUnreadable and errors
// while writing as themselves, which is how the caller tells "cannot say" from "not permitted".
DWORD SystemServiceProbe::RewriteGroup()
{
    // DWORDs: a self-relative descriptor is read through its 32-bit offsets.
    std::vector<DWORD> descriptor(5);
    DWORD needed = 0;
    // The 20 bytes offered are the five DWORDs above. A longer descriptor fails with
    // ERROR_INSUFFICIENT_BUFFER and reports its size, and only that failure is worth a second try.
    if (!QueryServiceObjectSecurity(m_hService.get(), GROUP_SECURITY_INFORMATION, descriptor.data(), 20, &needed)) {
        if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || needed == 0)
            return kUnreadable;
        // The division rounds down, so one more DWORD makes room for the remainder: 50 bytes give
        // 12 + 1 DWORDs, or 52 bytes.
        descriptor.resize(needed / sizeof(DWORD) + 1);
        if (!QueryServiceObjectSecurity(m_hService.get(), GROUP_SECURITY_INFORMATION, descriptor.data(), needed,
                                        &needed))
            return kUnreadable;
    }
    if (!SetServiceObjectSecurity(m_hService.get(), GROUP_SECURITY_INFORMATION, descriptor.data()))
        return GetLastError();
    return 0;
}

DWORD SystemServiceProbe::ChangeNothing()
{
    // SERVICE_NO_CHANGE and the null texts leave each setting as it is, yet the service manager
    // still checks the handle's rights and whether the service is marked for deletion.
    if (!ChangeServiceConfigA(m_hService.get(), SERVICE_NO_CHANGE, SERVICE_NO_CHANGE, SERVICE_NO_CHANGE, nullptr,
                              nullptr, nullptr, nullptr, nullptr, nullptr, nullptr))
        return GetLastError();
    return 0;
}

bool SameServiceConfig(const ServiceConfig& a, const ServiceConfig& b)
{
    // Two absent services are equal whatever their other fields hold. The dependency lists are
    // compared over their full length, past the NULs inside them.
    if (a.bExists != b.bExists)
        return false;
    if (!a.bExists)
        return true;
    return a.dwType == b.dwType && a.dwStart == b.dwStart && a.dwErrorControl == b.dwErrorControl &&
           a.strBinary == b.strBinary && a.strGroup == b.strGroup && a.strDependencies == b.strDependencies &&
           a.strAccount == b.strAccount && a.strDisplayName == b.strDisplayName && a.strDescription == b.strDescription;
}

ServiceConfig ReadServiceConfig(const std::string& name, SetupLog& log)
{
    ServiceConfig config;
    UniqueServiceHandle manager(OpenSCManagerA(nullptr, SERVICES_ACTIVE_DATABASEA, SC_MANAGER_CONNECT));
    if (!manager) {
        log.Printf("Cannot open the service manager to read service %s, error %lu\n", name.c_str(), GetLastError());
        return config;
    }
    // A service that is not there is an ordinary answer and goes unlogged; other errors are
    // logged. Both return the default configuration with bExists false.
    UniqueServiceHandle service(OpenServiceA(manager.get(), name.c_str(), SERVICE_QUERY_CONFIG));
    if (!service) {
        if (GetLastError() != ERROR_SERVICE_DOES_NOT_EXIST)
            log.Printf("Cannot open service %s to read it, error %lu\n", name.c_str(), GetLastError());
        return config;
    }
    DWORD needed = 0;
    // This call is meant to fail: without a buffer it only reports the size needed. If the size
    // stays 0, it failed for another reason, and the test below gives up.
    QueryServiceConfigA(service.get(), nullptr, 0, &needed);
    std::vector<DWORD> buffer(needed / sizeof(DWORD) + 1);
    auto* query = reinterpret_cast<QUERY_SERVICE_CONFIGA*>(buffer.data());
    if (needed == 0 ||
        !QueryServiceConfigA(service.get(), query, static_cast<DWORD>(buffer.size() * sizeof(DWORD)), &needed)) {
        log.Printf("Cannot read the configuration of service %s, error %lu\n", name.c_str(), GetLastError());
        return config;
    }
    // Set only after the settings were read, so a snapshot with bExists true has real values in
    // it.
    config.bExists = true;
    config.dwType = query->dwServiceType;
    config.dwStart = query->dwStartType;
    config.dwErrorControl = query->dwErrorControl;
    // The texts lie inside the query buffer, so they are copied out before it goes; a null pointer
    // becomes an empty text.
    config.strBinary = query->lpBinaryPathName ? query->lpBinaryPathName : "";
    config.strGroup = query->lpLoadOrderGroup ? query->lpLoadOrderGroup : "";
    config.strDependencies = CopyNameList(query->lpDependencies);
    config.strAccount = query->lpServiceStartName ? query->lpServiceStartName : "";
    config.strDisplayName = query->lpDisplayName ? query->lpDisplayName : "";
    // Reset so that the size left from the configuration query is not taken for the description's.
    // A missing or unreadable description leaves the field empty and the rest of the snapshot
    // valid.
    needed = 0;
    QueryServiceConfig2A(service.get(), SERVICE_CONFIG_DESCRIPTION, nullptr, 0, &needed);
    if (needed > 0) {
        std::vector<DWORD> text(needed / sizeof(DWORD) + 1);
        if (QueryServiceConfig2A(service.get(), SERVICE_CONFIG_DESCRIPTION, reinterpret_cast<BYTE*>(text.data()),
                                 static_cast<DWORD>(text.size() * sizeof(DWORD)), &needed)) {
            const auto* description = reinterpret_cast<const SERVICE_DESCRIPTIONA*>(text.data());
            config.strDescription = description->lpDescription ? description->lpDescription : "";
        }
    }
    return config;
}

ServiceRepair RepairOf(const ServiceConfig& before, const ServiceConfig& now)
{
    // Existence decides first: absent before and present now means delete, the reverse means
    // recreate, absent both times means nothing. Only when both exist are the settings compared.
    if (!before.bExists)
        return now.bExists ? ServiceRepair::kDelete : ServiceRepair::kNone;
    if (!now.bExists)
        return ServiceRepair::kRecreate;
    return SameServiceConfig(before, now) ? ServiceRepair::kNone : ServiceRepair::kReconfigure;
}

void DeleteCreatedService(const std::string& name, SetupLog& log)
{
    UniqueServiceHandle manager = OpenLocalManager(SC_MANAGER_CONNECT, name, log);
    if (!manager)
        return;
    UniqueServiceHandle service(
        OpenServiceA(manager.get(), name.c_str(), SERVICE_STOP | SERVICE_QUERY_STATUS | DELETE));
    if (!service) {
        log.Printf("Rollback: cannot open service %s to delete it, error %lu\n", name.c_str(), GetLastError());
        return;
    }
    // A service deleted while running is only marked and stays until it stops, with its program
    // file in use. Stopping it first lets both go.
    StopAndWait(service.get(), name, log);
    // Already marked for deletion is as good as deleted: the service manager finishes the job
    // itself.
    if (!DeleteService(service.get()) && GetLastError() != ERROR_SERVICE_MARKED_FOR_DELETE) {
        log.Printf("Rollback: cannot delete service %s, error %lu\n", name.c_str(), GetLastError());
        return;
    }
    log.Printf("Rollback: service %s deleted\n", name.c_str());
}

void RecreateService(const std::string& name, const ServiceConfig& config, SetupLog& log)
{
    // Creation needs the manager's create right, where the other repairs only connect. The service
    // is made with its old settings but is not started.
    UniqueServiceHandle manager = OpenLocalManager(SC_MANAGER_CREATE_SERVICE, name, log);
    if (!manager)
        return;
    // A user account's password is not to be had: such a service comes back without one.
    UniqueServiceHandle service(CreateServiceA(manager.get(), name.c_str(), OrNull(config.strDisplayName),
                                               SERVICE_ALL_ACCESS, config.dwType, config.dwStart, config.dwErrorControl,
                                               config.strBinary.c_str(), OrNull(config.strGroup), nullptr,
                                               config.strDependencies.c_str(), OrNull(config.strAccount), nullptr));
    if (!service) {
        // 1072: the removal waits for a restart; nothing can bring it back before that.
        log.Printf("Rollback: cannot put back service %s, error %lu\n", name.c_str(), GetLastError());
        return;
    }
    // A new service has no description, so there is nothing to clear when the old one was empty.
    if (!config.strDescription.empty())
        SetDescription(service.get(), config.strDescription);
    log.Printf("Rollback: service %s put back\n", name.c_str());
}

void RestoreServiceConfig(const std::string& name, const ServiceConfig& config, SetupLog& log)
{
    UniqueServiceHandle manager = OpenLocalManager(SC_MANAGER_CONNECT, name, log);
    if (!manager)
        return;
    // Unlike in RecreateService, empty texts are passed on as they are: to ChangeServiceConfigA
    // null means "leave as it is", and a group or dependency added by the failed run would stay.
    UniqueServiceHandle service(
        OpenServiceA(manager.get(), name.c_str(), SERVICE_CHANGE_CONFIG | SERVICE_QUERY_CONFIG));
    if (!service) {
        log.Printf("Rollback: cannot open service %s to put back its configuration, error %lu\n", name.c_str(),
                   GetLastError());
        return;
    }
    // The account is left alone: changing it back would need a password nobody kept.
    if (!ChangeServiceConfigA(service.get(), config.dwType, config.dwStart, config.dwErrorControl,
                              config.strBinary.c_str(), config.strGroup.c_str(), nullptr,
                              config.strDependencies.c_str(), nullptr, nullptr, config.strDisplayName.c_str())) {
        log.Printf("Rollback: cannot put back the configuration of service %s, error %lu\n", name.c_str(),
                   GetLastError());
        return;
    }
    // Written even when empty, so that a description set by the failed run disappears.
    SetDescription(service.get(), config.strDescription);
    log.Printf("Rollback: configuration of service %s put back\n", name.c_str());
}

std::string ServiceBinaryFile(const std::string& binaryPath, const std::string& windowsFolder,
                              const std::function<bool(const std::string&)>& fileExists)
{
    std::string path = binaryPath;
    // Taken off before the quote is looked for, since the prefix stands in front of the path.
    if (StartsWithNoCase(path, kObjectPrefix))
        path.erase(0, std::strlen(kObjectPrefix));
    bool quoted = false;
    if (!path.empty() && path[0] == '"') {
        // What follows the closing quote, the arguments, is dropped; without a closing quote the
        // whole rest is taken. The text "C:\My Apps\a.exe" -k, with its quotes, gives C:\My
        // Apps\a.exe.
        const size_t end = path.find('"', 1);
        path = path.substr(1, end == std::string::npos ? std::string::npos : end - 1);
        quoted = true;
    }
    // The minus one keeps the prefix's last backslash: with C:\Windows,
    // "\SystemRoot\system32\a.sys" becomes "C:\Windows\system32\a.sys". A path such as
    // "system32\a.sys" gets its own separator in the next branch.
    if (StartsWithNoCase(path, kSystemRootPrefix))
        path = windowsFolder + path.substr(std::strlen(kSystemRootPrefix) - 1);
    else if (!HasRoot(path))
        path = windowsFolder + "\\" + path;
    if (quoted)
        return path;
    // Unquoted, the system tries each part up to a space in turn, the shortest first.
    for (size_t space = path.find(' '); space != std::string::npos; space = path.find(' ', space + 1)) {
        // For "C:\My Apps\a.exe -k" the parts tried are "C:\My" and then "C:\My Apps\a.exe". When
        // no part names a file, the whole text is returned, arguments included.
        const std::string part = path.substr(0, space);
        if (fileExists(part))
            return part;
    }
    return path;
}
