/*
 * Gets the system's small-icon list and icon indices from SHGetFileInfoA. Both public functions go
 * through GetInfo, which loads shell32.dll on the first call by way of Shell() and reuses it
 * afterwards. The error argument is written only on failure, so its value means nothing after a
 * success.
 */
#include "wizard/SystemImageList.h"

#include "base/SystemLibrary.h"

#include <shellapi.h>

namespace {
using GetFileInfoFn = DWORD_PTR(WINAPI*)(LPCSTR, DWORD, SHFILEINFOA*, UINT, UINT);

struct ShellFunctions {
    UniqueLibrary hShell;
    GetFileInfoFn pGetFileInfo = nullptr;
    DWORD dwLoadError = 0;

    ShellFunctions() : hShell(LoadSystemLibrary("shell32.dll"))
    {
        if (!hShell) {
            // The code is taken at once and kept, because the constructor runs only once while
            // later calls still have to report it.
            dwLoadError = GetLastError();
            return;
        }
        pGetFileInfo = GetProcAddressAs<GetFileInfoFn>(hShell.get(), "SHGetFileInfoA");
        if (!pGetFileInfo)
            dwLoadError = GetLastError();
    }
};

// Kept until the process ends: the image list lives in the library.
ShellFunctions& Shell()
{
    // The initializer of a local static runs once even if threads arrive together. A failed load
    // is kept too and not tried again.
    static ShellFunctions* functions = new ShellFunctions();
    return *functions;
}

DWORD_PTR GetInfo(const char* path, UINT flags, SHFILEINFOA& info, DWORD& error)
{
    ShellFunctions& shell = Shell();
    if (!shell.pGetFileInfo) {
        error = shell.dwLoadError ? shell.dwLoadError : static_cast<DWORD>(ERROR_PROC_NOT_FOUND);
        return 0;
    }
    // Cleared first, so a failure that sets no code shows as 0 and becomes ERROR_FILE_NOT_FOUND
    // instead of an older, unrelated error.
    SetLastError(0);
    DWORD_PTR result = shell.pGetFileInfo(path, 0, &info, sizeof info, flags);
    if (!result)
        error = GetLastError() ? GetLastError() : static_cast<DWORD>(ERROR_FILE_NOT_FOUND);
    return result;
}
} // namespace

HIMAGELIST SystemSmallImageList(DWORD& error)
{
    SHFILEINFOA info = {};
    char windows[MAX_PATH] = "C:\\";
    // Any existing folder gives the list; the Windows folder always exists.
    UINT n = GetWindowsDirectoryA(windows, MAX_PATH);
    // 0 means failure and MAX_PATH or more means the path did not fit; in both cases the drive
    // root is asked about instead.
    if (n == 0 || n >= MAX_PATH)
        lstrcpyA(windows, "C:\\");
    return reinterpret_cast<HIMAGELIST>(GetInfo(windows, SHGFI_SYSICONINDEX | SHGFI_SMALLICON, info, error));
}

int SystemSmallIconIndex(const std::string& path, bool open, DWORD& error)
{
    SHFILEINFOA info = {};
    UINT flags = SHGFI_SYSICONINDEX | SHGFI_SMALLICON | (open ? SHGFI_OPENICON : 0);
    if (!GetInfo(path.c_str(), flags, info, error))
        return -1;
    // The call's return value is the list's handle and served above only as a sign of success; the
    // index comes back in the structure.
    return info.iIcon;
}
