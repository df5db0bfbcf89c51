/*
 * Shows the final dialog and reports whether the readme is wanted. ShowCompletion keeps a
 * CompletionState on its stack and passes its address as the dialog's parameter; WM_INITDIALOG
 * stores the pointer, and OK writes the tick back through it. The dialog is modal, so the state
 * and the font in it outlive the window.
 */
#include "wizard/CompletionDialog.h"

#include "base/Handles.h"
#include "resources/resource.h"

namespace {
struct CompletionState {
    bool bReadmeAvailable = false;
    bool bShowReadme = false;
    UniqueFont hMessageFont;
};

void InitCompletion(HWND window, CompletionState& state)
{
    auto dialogFont = reinterpret_cast<HFONT>(SendMessageA(window, WM_GETFONT, 0, 0));
    LOGFONTA font = {};
    if (dialogFont && GetObjectA(dialogFont, sizeof font, &font)) {
        font.lfWeight = 1000;
        // The height can be negative, which means character height; scaling keeps the sign, so -11
        // becomes -16.
        font.lfHeight = font.lfHeight * 3 / 2;
        state.hMessageFont.reset(CreateFontIndirectA(&font));
        if (state.hMessageFont)
            SendDlgItemMessageA(window, IDC_COMPLETION_MESSAGE, WM_SETFONT,
                                reinterpret_cast<WPARAM>(state.hMessageFont.get()), FALSE);
    }
    HWND readme = GetDlgItem(window, IDC_COMPLETION_README);
    ShowWindow(readme, state.bReadmeAvailable ? SW_SHOW : SW_HIDE);
    CheckDlgButton(window, IDC_COMPLETION_README, state.bShowReadme ? BST_CHECKED : BST_UNCHECKED);
}

INT_PTR CALLBACK CompletionProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept
{
    auto* state = reinterpret_cast<CompletionState*>(GetWindowLongPtrA(window, DWLP_USER));
    switch (message) {
    case WM_INITDIALOG:
        SetWindowLongPtrA(window, DWLP_USER, lParam);
        InitCompletion(window, *reinterpret_cast<CompletionState*>(lParam));
        return TRUE;
    case WM_COMMAND:
        // `state` is null for messages that come before WM_INITDIALOG has stored it.
        if (LOWORD(wParam) == IDOK && state) {
            // The box is only hidden when there is no readme, so its tick alone does not decide.
            state->bShowReadme = state->bReadmeAvailable &&
                                 IsDlgButtonChecked(window, IDC_COMPLETION_README) == BST_CHECKED;
            EndDialog(window, IDOK);
            return TRUE;
        }
        if (LOWORD(wParam) == IDCANCEL) {
            EndDialog(window, IDCANCEL);
            return TRUE;
        }
        break;
    }
    return FALSE;
}
} // namespace

bool ShowCompletion(HWND owner, bool readmeAvailable)
{
    CompletionState state;
    state.bReadmeAvailable = readmeAvailable;
    state.bShowReadme = readmeAvailable;
    INT_PTR result = DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDD_COMPLETION), owner, CompletionProc,
                                     reinterpret_cast<LPARAM>(&state));
    // Cancel leaves bShowReadme at its starting value, true when there is a readme, so the button
    // has to be checked as well.
    return result == IDOK && state.bShowReadme;
}
