/*
 * Shows a modal box with the version read from the program's own file. ShowAbout runs the dialog,
 * AboutProc fills in the text at WM_INITDIALOG, and AboutVersionText builds that text from the two
 * version words. When RunningProgramVersion fails, the text of the dialog template stays.
 */
#include "wizard/AboutDialog.h"

#include "base/Paths.h"
#include "resources/resource.h"

#include <cstdio>
#include <vector>

namespace {
// The version of the running program; false without version information.
bool RunningProgramVersion(DWORD& versionMS, DWORD& versionLS)
{
    std::string program = RunningProgramPath();
    DWORD ignored = 0;
    DWORD size = GetFileVersionInfoSizeA(program.c_str(), &ignored);
    if (!size)
        return false;
    std::vector<char> data(size);
    if (!GetFileVersionInfoA(program.c_str(), 0, size, data.data()))
        return false;
    VS_FIXEDFILEINFO* info = nullptr;
    UINT length = 0;
    // On success `info` points into `data`, so both words are copied out before the buffer goes.
    if (!VerQueryValueA(data.data(), "\\", reinterpret_cast<void**>(&info), &length) || !info ||
        length < sizeof(VS_FIXEDFILEINFO))
        return false;
    versionMS = info->dwFileVersionMS;
    versionLS = info->dwFileVersionLS;
    return true;
}

INT_PTR CALLBACK AboutProc(HWND window, UINT message, WPARAM wParam, LPARAM) noexcept
{
    switch (message) {
    case WM_INITDIALOG: {
        DWORD versionMS = 0, versionLS = 0;
        if (RunningProgramVersion(versionMS, versionLS))
            SetDlgItemTextA(window, IDC_ABOUT_VERSION, AboutVersionText(versionMS, versionLS).c_str());
        return TRUE;
    }
    case WM_COMMAND:
        // Escape and the close box arrive here as IDCANCEL.
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
            EndDialog(window, LOWORD(wParam));
            return TRUE;
        }
        break;
    }
    return FALSE;
}
} // namespace

std::string AboutVersionText(DWORD versionMS, DWORD versionLS)
{
    // Three 16-bit numbers and two dots take at most 17 characters. For example 0x00020005 and
    // 0x0001000C give "2.5.12".
    char text[40];
    std::snprintf(text, sizeof text, "%u.%u.%u", static_cast<unsigned>(HIWORD(versionMS)),
                  static_cast<unsigned>(LOWORD(versionMS)), static_cast<unsigned>(LOWORD(versionLS)));
    return text;
}

void ShowAbout(HWND owner)
{
    DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDD_ABOUT), owner, AboutProc, 0);
}
