/*
 * Grants access to a folder while a modal dialog names the item being worked on. The dialog posts
 * itself a message on initialization, does all the work in that one message and then closes.
 * ProgressState lives on the stack of GrantWithProgressWindow and is reached through DWLP_USER,
 * which holds because DialogBoxParamA does not return before the dialog has ended.
 */
#include "integration/RightsProgressWindow.h"

#include "integration/FolderRights.h"
#include "resources/resource.h"

namespace {
const UINT kStartWork = WM_USER + 1; // 1025: posted once, when the window is first shown

struct ProgressState {
    std::string strFolder;
    bool bNT4 = false;
    bool bStarted = false;
    std::vector<std::string> shown;
};

void DoGrant(HWND window, ProgressState& state)
{
    GrantEveryoneAccess(state.strFolder, state.bNT4, [window, &state](const std::string& path) {
        const std::string item = ProgressItemText(state.strFolder, path);
        SetDlgItemTextA(window, IDC_RIGHTS_PROGRESS_ITEM, item.c_str());
        // Read back from the control, so that the list holds what the window really shows.
        char back[MAX_PATH * 2] = "";
        GetDlgItemTextA(window, IDC_RIGHTS_PROGRESS_ITEM, back, sizeof back);
        state.shown.push_back(back);
        // No messages are dispatched while the grant runs, so the new text has to be painted at
        // once.
        UpdateWindow(window);
        return true;
    });
}

INT_PTR CALLBACK ProgressProc(HWND window, UINT message, WPARAM, LPARAM lParam) noexcept
{
    try {
        // Null for messages that arrive before WM_INITDIALOG has stored the pointer.
        auto* state = reinterpret_cast<ProgressState*>(GetWindowLongPtrA(window, DWLP_USER));
        switch (message) {
        case WM_INITDIALOG:
            SetWindowLongPtrA(window, DWLP_USER, lParam);
            // Posted rather than done here, so that initialization can finish and the window
            // appear before the long work begins.
            PostMessageA(window, kStartWork, 0, 0);
            return TRUE;
        case kStartWork:
            if (state && !state->bStarted) {
                // Set before the work: if the grant throws, the dialog ends with -1, and this flag
                // keeps the caller from starting the grant a second time.
                state->bStarted = true;
                DoGrant(window, *state);
            }
            EndDialog(window, 0);
            return TRUE;
        }
    } catch (...) {
        // Nothing may be thrown through the dialog manager: the window closes and the run goes on.
        EndDialog(window, -1);
        return TRUE;
    }
    return FALSE;
}
} // namespace

std::string ProgressItemText(const std::string& folder, const std::string& path)
{
    if (path.size() <= folder.size() || _strnicmp(path.c_str(), folder.c_str(), folder.size()) != 0)
        return std::string();
    // For "C:\App" and "C:\App\bin\a.dll" the start moves from 6 to 7, past the separator, and
    // "bin\a.dll" is left.
    size_t start = folder.size();
    while (start < path.size() && (path[start] == '\\' || path[start] == '/'))
        ++start;
    return path.substr(start);
}

std::vector<std::string> GrantWithProgressWindow(HWND owner, const std::string& folder, bool nt4)
{
    ProgressState state;
    state.strFolder = folder;
    state.bNT4 = nt4;
    INT_PTR result = DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDD_RIGHTS_PROGRESS), owner,
                                     ProgressProc, reinterpret_cast<LPARAM>(&state));
    // -1 alone is ambiguous: it stands for a dialog that could not be created and for an exception
    // during the work. Only the first case, with bStarted still false, falls back to the grant
    // without a window.
    if (result == -1 && !state.bStarted) {
        state.bStarted = true;
        GrantEveryoneAccess(folder, nt4, [](const std::string&) { return true; });
    }
    return state.shown;
}
