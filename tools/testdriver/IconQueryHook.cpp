// Loaded into the program under test by a message hook; answers only the driver's own message.
#include "IconQuery.h"

#include <windows.h>

using namespace testdriver;

extern "C" __declspec(dllexport) LRESULT CALLBACK IconQueryHook(int code, WPARAM removal, LPARAM param) noexcept
{
    static const UINT query = RegisterWindowMessageA(kIconQueryMessage);
    MSG* msg = reinterpret_cast<MSG*>(param);
    if (code == HC_ACTION && removal == PM_REMOVE && msg->message == query) {
        HICON icon = reinterpret_cast<HICON>(SendMessageW(GetDlgItem(msg->hwnd, static_cast<int>(msg->wParam)),
                                                          STM_GETICON, 0, 0));
        INT_PTR kind = kIconOther;
        if (!icon)
            kind = kIconNone;
        else if (icon == LoadIcon(nullptr, IDI_ERROR))
            kind = kIconError;
        else if (icon == LoadIcon(nullptr, IDI_WARNING))
            kind = kIconWarning;
        else if (icon == LoadIcon(nullptr, IDI_INFORMATION))
            kind = kIconInformation;
        else if (icon == LoadIcon(nullptr, IDI_QUESTION))
            kind = kIconQuestion;
        SetPropA(msg->hwnd, kIconKindProperty, reinterpret_cast<HANDLE>(kind));
        // The dialog itself never sees the question.
        msg->message = WM_NULL;
    }
    return CallNextHookEx(nullptr, code, removal, param);
}
