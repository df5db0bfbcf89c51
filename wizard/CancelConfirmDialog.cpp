#include "wizard/CancelConfirmDialog.h"

#include "resources/resource.h"

namespace {
INT_PTR CALLBACK ConfirmProc(HWND window, UINT message, WPARAM wParam, LPARAM) noexcept
{
    switch (message) {
    case WM_INITDIALOG:
        return TRUE;
    case WM_COMMAND:
        // "Continue" carries the cancel id: Escape and the close box go on with the wizard.
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
            EndDialog(window, LOWORD(wParam));
            return TRUE;
        }
        break;
    }
    return FALSE;
}
} // namespace

int ConfirmCancel(HWND owner)
{
    INT_PTR result = DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDD_CANCEL_CONFIRM), owner,
                                     ConfirmProc, 0);
    // A confirmation that cannot be shown leaves the wizard open.
    return result == IDOK ? IDOK : IDCANCEL;
}
