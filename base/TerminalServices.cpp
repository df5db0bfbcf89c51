/*
 * Answers whether the machine runs Terminal Services by one of two routes, picked from the
 * OsVersion passed in. A system that is not NT gets no at once, NT below major version 5 is judged
 * by a list of suites in the registry, and later systems by VerifyVersionInfoA, bound at run time.
 * A lookup that fails counts as no.
 */
#include "base/TerminalServices.h"

#include "base/SystemLibrary.h"
#include "base/Handles.h"

#include <vector>

namespace {
bool ProductSuiteHoldsTerminalServer()
{
    UniqueRegKey key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "System\\CurrentControlSet\\Control\\ProductOptions", 0, KEY_READ,
                      key.put()) != ERROR_SUCCESS)
        return false;
    DWORD type = 0, size = 0;
    if (RegQueryValueExA(key.get(), "ProductSuite", nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
        type != REG_MULTI_SZ || size == 0)
        return false;
    // The two spare zero bytes end the walk below even when the stored list lacks its terminators.
    std::vector<char> data(size + 2, 0);
    if (RegQueryValueExA(key.get(), "ProductSuite", nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size) !=
        ERROR_SUCCESS)
        return false;
    for (const char* p = data.data(); *p; p += lstrlenA(p) + 1)
        if (lstrcmpA(p, "Terminal Server") == 0)
            return true;
    return false;
}
} // namespace

bool IsTerminalServices(const OsVersion& version)
{
    if (!version.IsNT())
        return false;
    if (version.nMajor < 5)
        return ProductSuiteHoldsTerminalServer();
    UniqueLibrary ntdll = LoadSystemLibrary("ntdll.dll");
    UniqueLibrary kernel = LoadSystemLibrary("KERNEL32.DLL");
    using ConditionFn = ULONGLONG(WINAPI*)(ULONGLONG, DWORD, BYTE);
    using VerifyFn = BOOL(WINAPI*)(LPOSVERSIONINFOEXA, DWORD, DWORDLONG);
    auto setCondition = GetProcAddressAs<ConditionFn>(ntdll.get(), "VerSetConditionMask");
    auto verify = GetProcAddressAs<VerifyFn>(kernel.get(), "VerifyVersionInfoA");
    if (!setCondition || !verify)
        return false;
    OSVERSIONINFOEXA info = {};
    info.dwOSVersionInfoSize = sizeof info;
    info.wSuiteMask = VER_SUITE_TERMINAL;
    // VER_AND requires each suite bit set in wSuiteMask, here the terminal one alone.
    ULONGLONG mask = setCondition(0, VER_SUITENAME, VER_AND);
    return verify(&info, VER_SUITENAME, mask) != FALSE;
}
