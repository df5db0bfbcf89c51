#include "base/SystemLibrary.h"

#include <string>

std::string SystemFolder()
{
    char folder[MAX_PATH] = "";
    const UINT n = GetSystemDirectoryA(folder, MAX_PATH);
    if (n == 0)
        return std::string();
    if (n >= MAX_PATH) {
        SetLastError(ERROR_BUFFER_OVERFLOW);
        return std::string();
    }
    return std::string(folder, n);
}

UniqueLibrary LoadSystemLibrary(const char* fileName)
{
    std::string path = SystemFolder();
    if (path.empty())
        return UniqueLibrary();
    if (path.back() != '\\')
        path += '\\';
    path += fileName;
    // Its own dependencies are then looked for in the system folder first, too.
    return UniqueLibrary(LoadLibraryExA(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH));
}

void RestrictDllSearchToSystemFolder()
{
    // kernel32 is always loaded; the function exists from Windows 7 (or with KB2533623) on.
    HMODULE kernel = GetModuleHandleA("kernel32.dll");
    using SetDefaultDllDirectoriesFn = BOOL(WINAPI*)(DWORD);
    auto setDefault = GetProcAddressAs<SetDefaultDllDirectoriesFn>(kernel, "SetDefaultDllDirectories");
    const DWORD kSearchSystem32 = 0x00000800; // LOAD_LIBRARY_SEARCH_SYSTEM32
    if (setDefault)
        setDefault(kSearchSystem32);
    using SetDllDirectoryFn = BOOL(WINAPI*)(LPCSTR);
    auto setDllDirectory = GetProcAddressAs<SetDllDirectoryFn>(kernel, "SetDllDirectoryA");
    if (setDllDirectory)
        setDllDirectory(""); // takes the current folder out of the search order
}

std::string WindowsFolder()
{
    char folder[MAX_PATH] = "";
    using GetFolderFn = UINT(WINAPI*)(LPSTR, UINT);
    auto getSystemWindows =
        GetProcAddressAs<GetFolderFn>(GetModuleHandleA("kernel32.dll"), "GetSystemWindowsDirectoryA");
    UINT n = getSystemWindows ? getSystemWindows(folder, MAX_PATH) : GetWindowsDirectoryA(folder, MAX_PATH);
    if (n == 0 || n >= MAX_PATH)
        return std::string();
    return std::string(folder, n);
}
