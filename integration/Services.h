#pragma once
#include "base/Handles.h"

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

class SetupLog;

// The two service sections of a component, in the order they are carried out: base +
// ".Services", then base + ".NT<major>.Services".
std::vector<std::string> ServiceSectionNames(const std::string& base, unsigned osMajor);

// A service section of a component's script as the rights probe and the rollback see it: the
// service named in field 1 of each line, up to the first line without one.
struct ServiceSection {
    std::string strName;
    std::vector<std::string> services;
};

// What the rights probe asks the service manager; the system's answers in SystemServiceProbe,
// a table's in the tests.
class ServiceProbe {
public:
    // 0 when the local service manager opened, else the error.
    virtual DWORD OpenManager() = 0;
    virtual void CloseManager() = 0;
    // 0 when the service opened with full access, else the error (1060: there is none).
    virtual DWORD OpenNamed(const std::string& name) = 0;
    virtual void CloseNamed() = 0;
    // Writes the open service's group information back as it was read: 0 when it could, else
    // the write's error; kUnreadable when there was nothing to write back.
    static const DWORD kUnreadable = 0xFFFFFFFF;
    virtual DWORD RewriteGroup() = 0;
    // A configuration change that changes nothing: 0, else the error.
    virtual DWORD ChangeNothing() = 0;

protected:
    ~ServiceProbe() = default;
};

// Why an existing service cannot be installed again, found before anything is touched.
struct ServiceRefusal {
    DWORD dwResult = 0;     // 0, 5 (access denied) or 1072 (marked for deletion)
    std::string strService; // the refusing service; empty when the manager refused
};

// Probes every service of the component's present sections: a service that does not exist yet
// or whose security cannot be read is passed over; one that cannot be changed stops the probe.
// Removal only logs. Nothing is changed: what is written is exactly what was read.
ServiceRefusal CheckServiceRights(const std::vector<ServiceSection>& sections, bool installing,
                                  const std::string& scriptName, ServiceProbe& probe, SetupLog& log);

// The probe against the system's service manager.
class SystemServiceProbe final : public ServiceProbe {
public:
    DWORD OpenManager() override;
    void CloseManager() override;
    DWORD OpenNamed(const std::string& name) override;
    void CloseNamed() override;
    DWORD RewriteGroup() override;
    DWORD ChangeNothing() override;

private:
    UniqueServiceHandle m_hManager;
    UniqueServiceHandle m_hService;
};

// A service as the service manager keeps it, for putting it back after a failed run.
struct ServiceConfig {
    bool bExists = false;
    DWORD dwType = 0;
    DWORD dwStart = 0;
    DWORD dwErrorControl = 0;
    std::string strBinary;
    std::string strGroup;
    std::string strDependencies; // each name ended by a NUL
    std::string strAccount;
    std::string strDisplayName;
    std::string strDescription;
};

bool SameServiceConfig(const ServiceConfig& a, const ServiceConfig& b);

// The service's configuration now; bExists false when there is none (or it cannot be read,
// which is logged).
ServiceConfig ReadServiceConfig(const std::string& name, SetupLog& log);

// What a failed run does to put a service back as `before` was, given how it is now.
enum class ServiceRepair { kNone, kDelete, kRecreate, kReconfigure };
ServiceRepair RepairOf(const ServiceConfig& before, const ServiceConfig& now);

// The three repairs; each logs what it did or why it could not, and never throws.
void DeleteCreatedService(const std::string& name, SetupLog& log);
void RecreateService(const std::string& name, const ServiceConfig& config, SetupLog& log);
void RestoreServiceConfig(const std::string& name, const ServiceConfig& config, SetupLog& log);

// The file a service's binary path starts, as the system would take it: quotes and the
// "\??\" prefix dropped, "\SystemRoot\" and a path without a root (a driver's) taken in the
// Windows folder, and of an unquoted path with spaces the first part that names a file.
std::string ServiceBinaryFile(const std::string& binaryPath, const std::string& windowsFolder,
                              const std::function<bool(const std::string&)>& fileExists);
