/*
 * Adjusts Windows networking for the product in two steps. FixNetworkLoadOrder moves the product
 * driver's tag behind that of tcpip in the group's load order list: TdiLoadOrderFix reads both
 * services and the registry value, and the free functions parse, reorder and format the list
 * without touching the system. SetNetworkFlags writes two registry switches named by the product
 * script, one of them only under Terminal Services. Both steps return 0 whatever happens, so a
 * failure is logged or shown but does not end the run.
 */
#include "integration/NetworkTuning.h"

#include "base/Handles.h"
#include "base/Messages.h"
#include "base/Prompt.h"
#include "base/SetupLog.h"
#include "engine/Installer.h"
#include "engine/StepContext.h"
#include "resources/resource.h"
#include "script/InfFile.h"

#include <cstring>
#include <memory>

namespace {
const char kGroupOrderKey[] = "System\\CurrentControlSet\\Control\\GroupOrderList";
const char kProductOptionsKey[] = "System\\CurrentControlSet\\Control\\ProductOptions";

bool TdiOrderOnNT5(const RunFacts& facts) { return facts.bNT && facts.os.nMajor >= 5; }
bool NetworkFlagsOnNT(const RunFacts& facts) { return facts.bNT && !facts.bMaintenance; }

// A service's configuration, asked first into the small buffer and then into the size reported.
std::unique_ptr<BYTE[]> QueryConfig(SC_HANDLE service, DWORD& error)
{
    DWORD size = 36;
    std::unique_ptr<BYTE[]> buffer(new BYTE[size]);
    DWORD needed = 0;
    if (QueryServiceConfigA(service, reinterpret_cast<QUERY_SERVICE_CONFIGA*>(buffer.get()), size, &needed))
        return buffer;
    // Only a buffer that was too small is worth a second try, and `needed` then holds the right
    // size. Other errors reach the caller through `error`, together with a null buffer.
    error = GetLastError();
    if (error != ERROR_INSUFFICIENT_BUFFER)
        return nullptr;
    size = needed;
    buffer.reset(new BYTE[size]);
    if (QueryServiceConfigA(service, reinterpret_cast<QUERY_SERVICE_CONFIGA*>(buffer.get()), size, &needed))
        return buffer;
    error = GetLastError();
    return nullptr;
}

// The strings of the structure, lpDependencies among them, lie in the same buffer, so neither the
// reference nor those pointers may be used after the buffer is gone.
const QUERY_SERVICE_CONFIGA& ConfigOf(const std::unique_ptr<BYTE[]>& buffer)
{
    return *reinterpret_cast<const QUERY_SERVICE_CONFIGA*>(buffer.get());
}

// One pass over the load order of a driver group. Everything is read and checked before the single
// write, so an error on the way leaves the list as it was.
class TdiLoadOrderFix {
public:
    explicit TdiLoadOrderFix(SetupLog& log) : m_log(log) {}

    // Returns 0 when the list was written or the driver is not there, a Windows error code when a
    // call failed, and -1 when one of the two services has no tag.
    int Run(const char* serviceName, const char* driverName, const char* groupValue)
    {
        UniqueServiceHandle manager(OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS));
        if (!manager)
            return Fail("Updating Registry for NT5 - Error opening service manager!", GetLastError());
        UniqueServiceHandle driver(OpenServiceA(manager.get(), driverName, SERVICE_ALL_ACCESS));
        if (!driver) {
            DWORD error = GetLastError();
            // Without the driver there is nothing to order, so this is a success and the list is
            // not touched.
            if (error == ERROR_SERVICE_DOES_NOT_EXIST)
                return 0;
            return Fail(std::string("Updating Registry for NT5 - Error opening ") + driverName + " services!", error);
        }
        DWORD error = 0;
        std::unique_ptr<BYTE[]> driverConfig = QueryConfig(driver.get(), error);
        if (!driverConfig)
            return Fail(std::string("Updating Registry for NT5 - Error geting info ") + driverName + "!", error);
        UniqueServiceHandle tcpip(OpenServiceA(manager.get(), serviceName, SERVICE_ALL_ACCESS));
        if (!tcpip)
            return Fail(std::string("Updating Registry for NT5 - Error opening ") + serviceName + " services!",
                        GetLastError());
        std::unique_ptr<BYTE[]> tcpipConfig = QueryConfig(tcpip.get(), error);
        if (!tcpipConfig)
            return Fail(std::string("Updating Registry for NT5 - Error geting info ") + serviceName + "!", error);
        // A tag identifies a driver inside its load order group, and the group's list names the
        // tags in the order they load. A tag of 0 means that the service has none.
        const DWORD driverTag = ConfigOf(driverConfig).dwTagId;
        const DWORD tcpipTag = ConfigOf(tcpipConfig).dwTagId;
        const bool bNoDependencies = DependencyListIsEmpty(ConfigOf(tcpipConfig).lpDependencies);

        UniqueRegKey key;
        LONG rc = RegOpenKeyExA(HKEY_LOCAL_MACHINE, kGroupOrderKey, 0, KEY_ALL_ACCESS, key.put());
        if (rc != ERROR_SUCCESS)
            return Fail("Updating Registry for NT5 - Error opening RegKey GroupListOrder!", static_cast<DWORD>(rc));
        DWORD type = 0;
        DWORD size = 0;
        std::vector<DWORD> tags;
        // The first call asks only for the size; the second fills a buffer of that size. An empty
        // value gives no room for the count, so ParseGroupOrder refuses it.
        rc = RegQueryValueExA(key.get(), groupValue, nullptr, &type, nullptr, &size);
        std::vector<BYTE> data(size);
        if (rc == ERROR_SUCCESS)
            rc = RegQueryValueExA(key.get(), groupValue, nullptr, &type, data.data(), &size);
        // A list shorter than its own count is not one to rewrite.
        if (rc == ERROR_SUCCESS && !ParseGroupOrder(data, tags))
            rc = ERROR_INVALID_DATA;
        if (rc != ERROR_SUCCESS)
            return Fail(std::string("Updating Registry for NT5 - Error geting geting value for ") + groupValue + "!",
                        static_cast<DWORD>(rc));
        const TdiOrder order = ReorderTdiTags(tags, tcpipTag, driverTag, bNoDependencies);
        const std::vector<BYTE> written = FormatGroupOrder(order.tags);
        // The value keeps the type it was read with.
        rc = RegSetValueExA(key.get(), groupValue, 0, type, written.data(), static_cast<DWORD>(written.size()));
        if (rc != ERROR_SUCCESS)
            return Fail("Updating Registry for NT5 - Error changing value for pnp_tdi loading order!",
                        static_cast<DWORD>(rc));
        // Without both tags the pair cannot be put in order, so the result must not be 0: the
        // caller shows its message for any other value.
        if (driverTag != 0 && tcpipTag != 0)
            return 0;
        m_log.Write("Updating Registry for NT5 - Error tag for tcpip or mrvlrf not exist!\n");
        return -1;
    }

private:
    // Returns the error for the caller to pass on. An error of 0 becomes -1, since 0 would be
    // taken for success.
    int Fail(const std::string& text, DWORD error)
    {
        m_log.Printf("%s, err = %X\n", text.c_str(), static_cast<unsigned>(error));
        return error != 0 ? static_cast<int>(error) : -1;
    }

    SetupLog& m_log;
};

using VerSetConditionMaskFn = ULONGLONG(WINAPI*)(ULONGLONG, DWORD, BYTE);
using VerifyVersionInfoFn = BOOL(WINAPI*)(OSVERSIONINFOEXA*, DWORD, DWORDLONG);

// Asks the system itself whether the Terminal Services suite is present. False also when the
// functions for it are missing.
bool TerminalSuiteReported()
{
    HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    HMODULE kernel = GetModuleHandleA("KERNEL32.DLL");
    if (!ntdll || !kernel)
        return false;
    // Both functions are looked up at run time because older Windows versions do not export them;
    // linked directly, they would keep the program from starting there. The module handles are not
    // owned and need no release.
    auto setMask = reinterpret_cast<VerSetConditionMaskFn>(
        reinterpret_cast<void*>(GetProcAddress(ntdll, "VerSetConditionMask")));
    auto verify = reinterpret_cast<VerifyVersionInfoFn>(
        reinterpret_cast<void*>(GetProcAddress(kernel, "VerifyVersionInfoA")));
    if (!setMask || !verify)
        return false;
    OSVERSIONINFOEXA wanted = {};
    wanted.dwOSVersionInfoSize = sizeof(wanted);
    wanted.wSuiteMask = VER_SUITE_TERMINAL;
    // For a suite mask, VER_AND demands that each suite named in wSuiteMask is present; only one
    // is named here.
    const ULONGLONG mask = setMask(0, VER_SUITENAME, VER_AND);
    return verify(&wanted, VER_SUITENAME, mask) != FALSE;
}

// For NT before version 5: the suites are a list of strings in the registry, and one must be
// exactly "Terminal Server", with case.
bool ProductSuiteNamesTerminalServer()
{
    UniqueRegKey key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kProductOptionsKey, 0, KEY_READ, key.put()) != ERROR_SUCCESS)
        return false;
    DWORD type = 0;
    DWORD size = 0;
    if (RegQueryValueExA(key.get(), "ProductSuite", nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
        type != REG_MULTI_SZ)
        return false;
    // The two extra zero bytes end the list even when the stored data lacks its closing nulls.
    // Fifteen bytes of "Terminal Server" without a null sit in a buffer of 17, so the loop below
    // finds the end of the string and then the empty one that stops it.
    std::vector<char> data(size + 2, '\0');
    if (RegQueryValueExA(key.get(), "ProductSuite", nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size) !=
        ERROR_SUCCESS)
        return false;
    for (const char* item = data.data(); *item; item += std::strlen(item) + 1)
        if (std::strcmp(item, "Terminal Server") == 0)
            return true;
    return false;
}

// Field 1 the key under HKLM, field 2 the value; false when the product script has no such key.
bool ReadFlagSetting(InfFile& script, const char* name, std::string& key, std::string& value)
{
    char keyText[MAX_PATH] = "";
    char valueText[MAX_PATH] = "";
    if (!script.GetSettingStringInto("Settings", name, keyText, sizeof(keyText), 1))
        return false;
    // Field 2 comes from the line that the call above has found, so the two calls must stay in
    // this order.
    script.GetStringInto(valueText, sizeof(valueText), 2);
    key = keyText;
    value = valueText;
    return true;
}

void SetTerminalServicesFlag(StepContext& context)
{
    std::string keyPath, valueName;
    // The script is asked first, so the system is examined only for a product that wants the flag.
    if (!ReadFlagSetting(context.ProductScript(), "TerminalServicesFlag", keyPath, valueName) ||
        !IsTerminalServices(context.Record().m_osVersion))
        return;
    SetupLog& log = context.Log();
    log.Write("Set TerminalServicesFlag").EndLine();
    UniqueRegKey key;
    // A missing key is created here, while the IP forwarding flag is set only in a key that
    // exists.
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, keyPath.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, key.put(),
                        nullptr) != ERROR_SUCCESS) {
        log.Write("Can't create " + keyPath).EndLine();
        return;
    }
    const DWORD one = 1;
    if (RegSetValueExA(key.get(), valueName.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), sizeof(one)) !=
        ERROR_SUCCESS)
        log.Write("Can't set value " + valueName).EndLine();
}

void SetIpForwardingFlag(StepContext& context)
{
    std::string keyPath, valueName;
    if (!ReadFlagSetting(context.ProductScript(), "IPForwardingFlag", keyPath, valueName))
        return;
    SetupLog& log = context.Log();
    UniqueRegKey key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, keyPath.c_str(), 0, KEY_ALL_ACCESS, key.put()) != ERROR_SUCCESS) {
        log.Write("Can't open " + keyPath).EndLine();
        return;
    }
    // A non-zero DWORD means that forwarding is already on: nothing is written and the user is not
    // told of a change.
    DWORD current = 0;
    DWORD type = 0;
    DWORD size = sizeof(current);
    // A value of another type is not a switch that is on: it is replaced.
    if (RegQueryValueExA(key.get(), valueName.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&current), &size) ==
            ERROR_SUCCESS &&
        type == REG_DWORD && size == sizeof(current) && current != 0)
        return;
    const DWORD one = 1;
    LONG rc = RegSetValueExA(key.get(), valueName.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one),
                             sizeof(one));
    if (rc != ERROR_SUCCESS) {
        log.Printf("Can't set value %s (error %ld)\n", valueName.c_str(), static_cast<long>(rc));
        return;
    }
    // Reached only after the value was written, so the log and the message report a change that
    // took place. A silent run gets the log line alone.
    log.Write("Turn on IP forwarding").EndLine();
    if (!context.Record().m_bSilent)
        AskRun(LoadResourceString(IDS_IP_FORWARDING_ENABLED), MB_OK, MB_ICONINFORMATION, IDOK,
               IDS_IP_FORWARDING_ENABLED);
}
} // namespace

const StepCondition kTdiOrderOnNT5 = {"on NT 5 and later", TdiOrderOnNT5, false};
const StepCondition kNetworkFlagsOnNT = {"first installation on NT", NetworkFlagsOnNT, false};

// The data is a DWORD count followed by that many DWORD tags. False when the count is missing or
// promises more tags than there are; `tags` is then empty.
bool ParseGroupOrder(const std::vector<BYTE>& data, std::vector<DWORD>& tags)
{
    tags.clear();
    if (data.size() < sizeof(DWORD))
        return false;
    DWORD count = 0;
    std::memcpy(&count, data.data(), sizeof(count));
    // Dividing the room instead of multiplying the count avoids an overflow with a huge count.
    // Twelve bytes leave room for (12 - 4) / 4 = 2 tags, so a count of 3 is refused. Bytes behind
    // the last counted tag are ignored.
    if (count > (data.size() - sizeof(DWORD)) / sizeof(DWORD))
        return false;
    tags.resize(count);
    if (count != 0)
        std::memcpy(tags.data(), data.data() + sizeof(DWORD), count * sizeof(DWORD));
    return true;
}

// The reverse of ParseGroupOrder: tags 5 and 3 give the twelve bytes of 2, 5, 3, and an empty list
// gives a count of 0 alone.
std::vector<BYTE> FormatGroupOrder(const std::vector<DWORD>& tags)
{
    std::vector<BYTE> data((tags.size() + 1) * sizeof(DWORD));
    const DWORD count = static_cast<DWORD>(tags.size());
    std::memcpy(data.data(), &count, sizeof(count));
    if (!tags.empty())
        std::memcpy(data.data() + sizeof(DWORD), tags.data(), tags.size() * sizeof(DWORD));
    return data;
}

// The list is a run of null-ended strings closed by an empty one. Strings of blanks and commas
// name no service, so a list of only these is empty, as is a null pointer.
bool DependencyListIsEmpty(const char* dependencies)
{
    if (!dependencies)
        return true;
    for (const char* item = dependencies; *item; item += std::strlen(item) + 1)
        for (const char* c = item; *c; ++c)
            if (*c != ' ' && *c != ',')
                return false;
    return true;
}

// Copies the list without the driver's tag and puts that tag back right behind tcpip's. With tcpip
// 2 and driver 4, the list 1, 4, 2, 3 becomes 1, 2, 4, 3. A list already in this order comes out
// the same.
TdiOrder ReorderTdiTags(const std::vector<DWORD>& tags, DWORD tcpipTag, DWORD driverTag, bool tcpipDependsOnNothing)
{
    TdiOrder order;
    for (DWORD tag : tags) {
        if (tag == driverTag)
            continue;
        order.tags.push_back(tag);
        if (tcpipTag != 0 && tag == tcpipTag) {
            if (driverTag != 0)
                order.tags.push_back(driverTag);
            order.bTcpipFound = true;
        }
    }
    // When tcpip is not in the list, the pair goes to its end, but only if tcpip depends on
    // nothing: 1, 3 then becomes 1, 3, 2, 4.
    if (tcpipTag != 0 && driverTag != 0 && !order.bTcpipFound && tcpipDependsOnNothing) {
        order.tags.push_back(tcpipTag);
        order.tags.push_back(driverTag);
    }
    return order;
}

int FixTdiLoadOrder(SetupLog& log, const char* serviceName, const char* driverName, const char* groupValue)
{
    log.Write("Updating Registry for NT5 - begin\n");
    const int result = TdiLoadOrderFix(log).Run(serviceName, driverName, groupValue);
    // Any result but 0 is a failure; the -1 for a missing tag appears in the log as FFFFFFFF.
    if (result != 0)
        log.Printf("Updating Registry for NT5 - end - error!, err = %X\n", static_cast<unsigned>(result));
    else
        log.Write("Updating Registry for NT5 - end - Ok\n");
    return result;
}

bool IsTerminalServices(const OsVersion& version)
{
    if (!version.IsNT())
        return false;
    // Version 4 is answered from the registry, version 5 and later by the system call.
    if (version.nMajor < 5)
        return ProductSuiteNamesTerminalServer();
    return TerminalSuiteReported();
}

DWORD steps::SetNetworkFlags(StepContext& context)
{
    // The record's own bit: the product was on the machine before this run.
    if (context.Record().IsInstalled())
        return 0;
    // The two flags are independent: a failure with the first is logged and the second is still
    // tried.
    SetTerminalServicesFlag(context);
    SetIpForwardingFlag(context);
    return 0;
}

DWORD steps::FixNetworkLoadOrder(StepContext& context)
{
    // The user is told that the order could not be set, and the run goes on.
    if (FixTdiLoadOrder(context.Log(), "tcpip", "mrvlrf", "PNP_TDI") != 0)
        AskRun(LoadResourceString(IDS_DRIVER_LOAD_ORDER_FAILED), MB_OK, MB_ICONINFORMATION, IDOK,
               IDS_DRIVER_LOAD_ORDER_FAILED);
    return 0;
}
