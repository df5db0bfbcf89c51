// The loader's chaining alone: Winlogon's first two calls are handed to the GINA that was in
// place before it. Wine has no Winlogon, so nothing calls these there; the file itself is what
// the tests install and the setup program takes out of the chain.
#include <windows.h>

namespace {
const char kProductKey[] = "SOFTWARE\\Morvalen\\IP-Kov";

HMODULE PreviousGina()
{
    static HMODULE s_hGina = nullptr;
    if (s_hGina)
        return s_hGina;
    char name[MAX_PATH] = "msgina.dll";
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kProductKey, 0, KEY_QUERY_VALUE, &key) == ERROR_SUCCESS) {
        char value[MAX_PATH] = "";
        DWORD type = 0, size = sizeof value - 1;
        if (RegQueryValueExA(key, "PrevGina", nullptr, &type, reinterpret_cast<BYTE*>(value), &size) ==
                ERROR_SUCCESS &&
            type == REG_SZ && value[0])
            lstrcpynA(name, value, MAX_PATH);
        RegCloseKey(key);
    }
    // Only from the system folder: a GINA runs in Winlogon.
    char path[MAX_PATH];
    UINT n = GetSystemDirectoryA(path, MAX_PATH);
    if (n == 0 || n + 1 + lstrlenA(name) >= MAX_PATH)
        return nullptr;
    lstrcatA(path, "\\");
    lstrcatA(path, name);
    s_hGina = LoadLibraryA(path);
    return s_hGina;
}

template <typename Function>
Function Chained(const char* name)
{
    HMODULE gina = PreviousGina();
    return gina ? reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(gina, name))) : nullptr;
}
} // namespace

extern "C" __declspec(dllexport) BOOL WINAPI WlxNegotiate(DWORD winlogonVersion, DWORD* dllVersion)
{
    using Negotiate = BOOL(WINAPI*)(DWORD, DWORD*);
    Negotiate next = Chained<Negotiate>("WlxNegotiate");
    return next ? next(winlogonVersion, dllVersion) : FALSE;
}

extern "C" __declspec(dllexport) BOOL WINAPI WlxInitialize(LPWSTR station, HANDLE winlogon, PVOID reserved, PVOID dispatch, PVOID* context)
{
    using Initialize = BOOL(WINAPI*)(LPWSTR, HANDLE, PVOID, PVOID, PVOID*);
    Initialize next = Chained<Initialize>("WlxInitialize");
    return next ? next(station, winlogon, reserved, dispatch, context) : FALSE;
}
