/*
 * Checks the rules for installing and removing services without touching the system's service
 * manager. FakeProbe answers from a table and records what it was asked, so the rights check is
 * judged by its result, by the order of its calls and by whether it closed what it opened. Further
 * tests cover the names of the service sections, the messages for refusals and failures, the
 * repair chosen after a failed run, and the file that a service's binary path starts. Texts are
 * code page 1251 inside the program and are turned into UTF-8 for comparison.
 */
#include "integration/ServiceSteps.h"
#include "integration/Services.h"

#include "base/SetupLog.h"
#include "e2esupport/ScratchFolder.h"
#include "e2esupport/TextFiles.h"
#include "resources/resource.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

const DWORD kUnreadable = ServiceProbe::kUnreadable;

// How the fake service manager answers for one service.
struct FakeService {
    DWORD dwOpen = 0;    // 1060: there is none
    // The answer to RewriteGroup: 0 for success, an error code, or the mark that the security
    // could not be read.
    DWORD dwRewrite = 0; // or kUnreadable
    // The answer to ChangeNothing, which counts after a rewrite that succeeded. The unreadable
    // case puts 1072 here and still expects result 0.
    DWORD dwChange = 0;
};

// Keeps one current service, the name last given to OpenNamed, and the later calls answer for it.
// This fits a check that opens one service at a time.
class FakeProbe final : public ServiceProbe {
public:
    DWORD dwManager = 0;
    std::map<std::string, FakeService> services;
    std::vector<std::string> opened;
    std::vector<std::string> rewritten;
    int nManagerOpens = 0;
    // Rises with a successful open and falls with a close, so it must be back at 0 when a check is
    // over.
    int nOpenNow = 0;

    DWORD OpenManager() override
    {
        ++nManagerOpens;
        return dwManager;
    }
    void CloseManager() override {}
    DWORD OpenNamed(const std::string& name) override
    {
        opened.push_back(name);
        auto it = services.find(name);
        m_strOpen = name;
        // A name that is not in the table is a service that does not exist, so a case lists just
        // the services it needs. The name is recorded even when the open fails.
        const DWORD answer = it == services.end() ? ERROR_SERVICE_DOES_NOT_EXIST : it->second.dwOpen;
        if (answer == 0)
            ++nOpenNow;
        return answer;
    }
    // Has to be called for successful opens and no others; a close after a failed open would take
    // the count below 0.
    void CloseNamed() override { --nOpenNow; }
    DWORD RewriteGroup() override
    {
        rewritten.push_back(m_strOpen);
        // The name was set by OpenNamed, so an open has to come first.
        return services[m_strOpen].dwRewrite;
    }
    DWORD ChangeNothing() override { return services[m_strOpen].dwChange; }

private:
    std::string m_strOpen;
};

// One row holds the fake's answers, the call's input and the expected outcome, in the order in
// which the table fills them in.
struct RightsCase {
    const char* szName;
    bool bInstalling;
    DWORD dwManager;
    std::map<std::string, FakeService> services;
    std::vector<ServiceSection> sections;
    // 0 lets the run go on; the refusals in the table are 5, access denied, and 1072, marked for
    // deletion.
    DWORD dwResult;
    // Stays empty when the service manager itself refuses, as no service has been reached by then.
    std::string strRefusing;
    // Names in call order, so the vectors also check where the probe stopped.
    std::vector<std::string> opened;
    std::vector<std::string> rewritten;
};

// These lists must stay above kRightsCases, which copies them: objects in one file are initialized
// from top to bottom.
const std::vector<ServiceSection> kOneSection = {{"DefaultInstall.Services", {"Alpha", "Beta"}}};
const std::vector<ServiceSection> kTwoSections = {{"DefaultInstall.Services", {"Alpha"}},
                                                  {"DefaultInstall.NT5.Services", {"Beta"}}};

// Access denied refuses an installation at each stage: manager, open or rewrite. Other failures
// differ by stage. An open error such as ERROR_INVALID_NAME moves on to the next service, but a
// rewrite error such as ERROR_INVALID_PARAMETER ends the probe with result 0, so Beta's denial in
// that row is never seen. Removal opens the services and rewrites none, and refuses nothing even
// where Alpha is marked for deletion.
const RightsCase kRightsCases[] = {
    {"services that do not exist yet are passed over", true, 0, {}, kOneSection, 0, "", {"Alpha", "Beta"}, {}},
    {"existing services that can be changed",
     true,
     0,
     {{"Alpha", {}}, {"Beta", {}}},
     kOneSection,
     0,
     "",
     {"Alpha", "Beta"},
     {"Alpha", "Beta"}},
    {"a service marked for deletion stops the probe",
     true,
     0,
     {{"Alpha", {0, ERROR_SERVICE_MARKED_FOR_DELETE, 0}}, {"Beta", {}}},
     kOneSection,
     1072,
     "Alpha",
     {"Alpha"},
     {"Alpha"}},
    {"a service this user may not change",
     true,
     0,
     {{"Beta", {0, ERROR_ACCESS_DENIED, 0}}},
     kOneSection,
     5,
     "Beta",
     {"Alpha", "Beta"},
     {"Beta"}},
    {"another write failure stops the probe but lets the run go on",
     true,
     0,
     {{"Alpha", {0, ERROR_INVALID_PARAMETER, 0}}, {"Beta", {0, ERROR_ACCESS_DENIED, 0}}},
     kOneSection,
     0,
     "",
     {"Alpha"},
     {"Alpha"}},
    {"a security that cannot be read is passed over",
     true,
     0,
     {{"Alpha", {0, kUnreadable, ERROR_SERVICE_MARKED_FOR_DELETE}}, {"Beta", {}}},
     kOneSection,
     0,
     "",
     {"Alpha", "Beta"},
     {"Alpha", "Beta"}},
    {"a written-back security that hides the deletion: the change of nothing tells",
     true,
     0,
     {{"Alpha", {0, 0, ERROR_SERVICE_MARKED_FOR_DELETE}}},
     kOneSection,
     1072,
     "Alpha",
     {"Alpha"},
     {"Alpha"}},
    {"removal probes nothing",
     false,
     0,
     {{"Alpha", {0, ERROR_SERVICE_MARKED_FOR_DELETE, ERROR_SERVICE_MARKED_FOR_DELETE}}},
     kOneSection,
     0,
     "",
     {"Alpha", "Beta"},
     {}},
    {"removal of a service that cannot be opened",
     false,
     0,
     {{"Alpha", {ERROR_ACCESS_DENIED, 0, 0}}},
     kOneSection,
     0,
     "",
     {"Alpha", "Beta"},
     {}},
    {"no right to open the service manager", true, ERROR_ACCESS_DENIED, {{"Alpha", {}}}, kOneSection, 5, "", {}, {}},
    {"the manager fails otherwise", true, RPC_S_SERVER_UNAVAILABLE, {{"Alpha", {}}}, kOneSection, 0, "", {}, {}},
    {"a service that cannot be opened for a change",
     true,
     0,
     {{"Alpha", {ERROR_ACCESS_DENIED, 0, 0}}},
     kOneSection,
     5,
     "Alpha",
     {"Alpha"},
     {}},
    {"a service that fails to open otherwise is passed over",
     true,
     0,
     {{"Alpha", {ERROR_INVALID_NAME, 0, 0}}, {"Beta", {}}},
     kOneSection,
     0,
     "",
     {"Alpha", "Beta"},
     {"Beta"}},
    {"a refusal in the plain section keeps the platform's from being probed",
     true,
     0,
     {{"Alpha", {0, ERROR_SERVICE_MARKED_FOR_DELETE, 0}}, {"Beta", {}}},
     kTwoSections,
     1072,
     "Alpha",
     {"Alpha"},
     {"Alpha"}},
    {"both sections are probed, the plain one first",
     true,
     0,
     {{"Alpha", {}}, {"Beta", {}}},
     kTwoSections,
     0,
     "",
     {"Alpha", "Beta"},
     {"Alpha", "Beta"}},
};

TEST(ServiceRights, RuleTable)
{
    for (const RightsCase& c : kRightsCases) {
        SCOPED_TRACE(c.szName);
        // A new fake for each row, so recorded names and counts do not carry over. The log is not
        // opened here; its lines are checked in LogLines.
        FakeProbe probe;
        probe.dwManager = c.dwManager;
        probe.services = c.services;
        SetupLog log;
        const ServiceRefusal refusal = CheckServiceRights(c.sections, c.bInstalling, "svc.inf", probe, log);
        EXPECT_EQ(refusal.dwResult, c.dwResult);
        EXPECT_EQ(refusal.strService, c.strRefusing);
        EXPECT_EQ(probe.opened, c.opened);
        EXPECT_EQ(probe.rewritten, c.rewritten);
        EXPECT_EQ(probe.nOpenNow, 0) << "a service was left open";
    }
}

// With no sections there is nothing to ask, so the service manager must not be opened at all.
TEST(ServiceRights, NoSectionNoServiceManager)
{
    FakeProbe probe;
    SetupLog log;
    EXPECT_EQ(CheckServiceRights({}, true, "svc.inf", probe, log).dwResult, 0u);
    EXPECT_EQ(probe.nManagerOpens, 0);
}

TEST(ServiceRights, LogLines)
{
    e2e::ScratchFolder folder("svclog");
    const std::string path = folder.PathOf("setup.log");
    FakeProbe probe;
    // Alpha is not listed and so does not exist, which leaves no line of its own beyond the check.
    // Beta exists and is marked for deletion, which adds the line about the refusal.
    probe.services = {{"Beta", {0, ERROR_SERVICE_MARKED_FOR_DELETE, 0}}};
    {
        // The inner block ends the log's life before the file is read back.
        SetupLog log;
        ASSERT_TRUE(log.Open(path.c_str(), false));
        CheckServiceRights(kOneSection, true, "svc.inf", probe, log);
        // The same probe still holds Beta's mark, yet the removal part has no refusal line,
        // because removal does not try to change the service.
        CheckServiceRights(kOneSection, false, "svc.inf", probe, log);
    }
    // A file that cannot be read turns into an empty string, so the test fails with a readable
    // difference.
    EXPECT_EQ(e2e::ReadFileBytes(path).value_or(""), "Check permission adding service - Open sevice manager\r\n"
                                                     "svc.inf :Checking permission Adding service Alpha\r\n"
                                                     "from[DefaultInstall.Services]\r\n"
                                                     "svc.inf :Checking permission Adding service Beta\r\n"
                                                     "from[DefaultInstall.Services]\r\n"
                                                     "Service Beta exist, but not permit operation with one\r\n"
                                                     "Check permission adding service - Open sevice manager\r\n"
                                                     "svc.inf :Checking permission Removing service Alpha\r\n"
                                                     "from[DefaultInstall.Services]\r\n"
                                                     "svc.inf :Checking permission Removing service Beta\r\n"
                                                     "from[DefaultInstall.Services]\r\n");
}

// The version number goes into the second name: 5 gives ".NT5.Services". The order matters, since
// CheckServiceRights takes sections as they come and a refusal in the first keeps the second from
// being probed.
TEST(ServiceSections, PlainThenThePlatformsOwn)
{
    EXPECT_EQ(ServiceSectionNames("DefaultInstall", 5),
              (std::vector<std::string>{"DefaultInstall.Services", "DefaultInstall.NT5.Services"}));
    EXPECT_EQ(ServiceSectionNames("DefaultUninstall", 6),
              (std::vector<std::string>{"DefaultUninstall.Services", "DefaultUninstall.NT6.Services"}));
}

TEST(ServiceMessages, Refusals)
{
    // The product name goes in as code page 1251, like the message text around it; mixing in UTF-8
    // bytes would spoil the conversion back.
    const std::string product = e2e::Utf8ToCp1251("Шлюз");
    // The rights message names the product and no service, so the service name may be empty.
    ServiceRefusalMessage rights = RefusalMessageOf(ERROR_ACCESS_DENIED, product, "");
    EXPECT_EQ(e2e::Cp1251ToUtf8(rights.strText), "Для установки продукта \"Шлюз\" требуются права Администратора. "
                                                 "Обратитесь к вашему системному администратору.");
    EXPECT_EQ(rights.nMessageId, static_cast<UINT>(IDS_ADMIN_RIGHTS_REQUIRED));
    EXPECT_EQ(rights.nIcon, 0u);

    ServiceRefusalMessage marked = RefusalMessageOf(ERROR_SERVICE_MARKED_FOR_DELETE, product, "GateSvc");
    EXPECT_EQ(e2e::Cp1251ToUtf8(marked.strText), "Невозможно создать сервис GateSvc\nпотому, что он помечен "
                                                 "операционной системой для удаления.\n Перезагрузите компьютер и "
                                                 "попробуйте снова.");
    EXPECT_EQ(marked.nMessageId, static_cast<UINT>(IDS_SERVICE_MARKED_FOR_DELETION));
    EXPECT_EQ(marked.nIcon, static_cast<UINT>(MB_ICONERROR));

    // An empty text means that the code is no refusal with a message of its own; 1060, a service
    // that does not exist, is one of these.
    for (DWORD other : {0ul, 2ul, 1060ul}) {
        SCOPED_TRACE(other);
        EXPECT_TRUE(RefusalMessageOf(other, product, "GateSvc").strText.empty());
    }
}

TEST(ServiceMessages, Failures)
{
    // The system's own text, line end and all.
    char system[512] = "";
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, ERROR_FILE_NOT_FOUND, 0, system,
                   sizeof system, nullptr);
    const std::string text = system;
    // The buffer starts out empty, so a failed FormatMessageA is caught here and does not end up
    // as empty brackets in the expected texts.
    ASSERT_FALSE(text.empty());
    // For a service marked for deletion, adding and removing expect the same message, without file
    // name or system text. Other errors choose the message by bInstalling and put the system's
    // text in brackets. Taking that text from Windows at run time keeps the test independent of
    // the system's wording.
    struct Case {
        bool bInstalling;
        DWORD dwError;
        UINT nId;
        std::string strText;
    } cases[] = {
        {true, ERROR_FILE_NOT_FOUND, IDS_SERVICE_ADD_FAILED,
         "Ошибка при добавлении системной службы (файл \"svc.inf\")!\n(" + e2e::Cp1251ToUtf8(text) + ")"},
        {false, ERROR_FILE_NOT_FOUND, IDS_SERVICE_REMOVE_FAILED,
         "Ошибка при удалении системной службы (файл \"svc.inf\")!\n(" + e2e::Cp1251ToUtf8(text) + ")"},
        {true, ERROR_SERVICE_MARKED_FOR_DELETE, IDS_SERVICE_MARKED_FOR_DELETION,
         "Невозможно создать сервис GateSvc\nпотому, что он помечен операционной системой для удаления.\n "
         "Перезагрузите компьютер и попробуйте снова."},
        {false, ERROR_SERVICE_MARKED_FOR_DELETE, IDS_SERVICE_MARKED_FOR_DELETION,
         "Невозможно создать сервис GateSvc\nпотому, что он помечен операционной системой для удаления.\n "
         "Перезагрузите компьютер и попробуйте снова."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.strText);
        ServiceRefusalMessage message = ServiceFailureMessageOf(c.bInstalling, "svc.inf", c.dwError, "GateSvc");
        EXPECT_EQ(e2e::Cp1251ToUtf8(message.strText), c.strText);
        EXPECT_EQ(message.nMessageId, c.nId);
        EXPECT_EQ(message.nIcon, static_cast<UINT>(MB_ICONERROR));
    }
}

// Builds an existing service. The description keeps its default, so two results with the same
// arguments differ in nothing until a test changes a field.
ServiceConfig Config(const std::string& binary, DWORD start = SERVICE_DEMAND_START)
{
    ServiceConfig config;
    config.bExists = true;
    config.dwType = SERVICE_WIN32_OWN_PROCESS;
    config.dwStart = start;
    config.dwErrorControl = SERVICE_ERROR_NORMAL;
    config.strBinary = binary;
    return config;
}

TEST(ServiceRepairs, WhatAFailedRunTakesBack)
{
    // A default ServiceConfig stands for a service that is not there.
    const ServiceConfig none;
    const ServiceConfig old = Config("C:\\Old\\svc.exe");
    // Differs from old in the description alone, which shows that this field takes part in the
    // comparison.
    ServiceConfig described = old;
    described.strDescription = "another";
    struct Case {
        const char* szName;
        ServiceConfig before;
        ServiceConfig now;
        ServiceRepair nRepair;
    } cases[] = {
        {"made by the run", none, old, ServiceRepair::kDelete},
        {"removed by the run", old, none, ServiceRepair::kRecreate},
        {"pointed elsewhere by the run", old, Config("C:\\New\\svc.exe"), ServiceRepair::kReconfigure},
        {"started otherwise", old, Config("C:\\Old\\svc.exe", SERVICE_AUTO_START), ServiceRepair::kReconfigure},
        {"described otherwise", old, described, ServiceRepair::kReconfigure},
        {"untouched", old, old, ServiceRepair::kNone},
        {"never there", none, none, ServiceRepair::kNone},
    };
    // The state before the run is the goal: a service new since then is deleted, a vanished one is
    // recreated and a changed one is reconfigured.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.szName);
        EXPECT_EQ(RepairOf(c.before, c.now), c.nRepair);
    }
}

TEST(ServiceBinary, TheFileABinaryPathStarts)
{
    const std::set<std::string> files = {"C:\\Program Files\\Gate\\svc.exe", "C:\\Gate\\svc.exe"};
    // Answers from the set above, so the result does not depend on the files of the machine
    // running the test.
    auto exists = [&](const std::string& path) { return files.count(path) != 0; };
    struct Case {
        const char* szPath;
        const char* szFile;
    } cases[] = {
        {"C:\\Gate\\svc.exe", "C:\\Gate\\svc.exe"},
        {"\"C:\\Program Files\\Gate\\svc.exe\" -service", "C:\\Program Files\\Gate\\svc.exe"},
        {"C:\\Program Files\\Gate\\svc.exe -service", "C:\\Program Files\\Gate\\svc.exe"},
        {"C:\\Gate\\svc.exe -service", "C:\\Gate\\svc.exe"},
        // Nothing there: the whole path is what the log names.
        {"C:\\Missing Folder\\svc.exe", "C:\\Missing Folder\\svc.exe"},
        {"\\SystemRoot\\System32\\drivers\\gate.sys", "C:\\windows\\System32\\drivers\\gate.sys"},
        {"System32\\drivers\\gate.sys", "C:\\windows\\System32\\drivers\\gate.sys"},
        {"\\??\\C:\\Gate\\gate.sys", "C:\\Gate\\gate.sys"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.szPath);
        EXPECT_EQ(ServiceBinaryFile(c.szPath, "C:\\windows", exists), c.szFile);
    }
}

} // namespace
