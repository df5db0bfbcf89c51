/*
 * Puts a window procedure in front of a control's own and takes it away again, with the original
 * held in a window property named by the caller. Replace must come first; the new procedure then
 * fetches the original with OriginalProc and passes messages on through CallOriginalProc.
 */
#include "wizard/WindowSubclass.h"

void ReplaceWindowProc(HWND window, const char* procProperty, WNDPROC proc)
{
    // A second replacement would store our own procedure as the original, and passing a message on
    // would then call itself without end.
    if (GetPropA(window, procProperty))
        return; // ours already
    auto original = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(window, GWLP_WNDPROC));
    // Stored before the switch, so the first message to reach the new procedure already finds the
    // original.
    SetPropA(window, procProperty, reinterpret_cast<HANDLE>(original));
    SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(proc));
}

void RestoreWindowProc(HWND window, const char* procProperty, WNDPROC proc)
{
    auto original = reinterpret_cast<WNDPROC>(GetPropA(window, procProperty));
    // If another procedure lies on top, restoring would cut it out of the chain, so the property
    // stays as well.
    if (!original || GetWindowLongPtrA(window, GWLP_WNDPROC) != reinterpret_cast<LONG_PTR>(proc))
        return;
    SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(original));
    RemovePropA(window, procProperty);
}

WNDPROC OriginalProc(HWND window, const char* procProperty)
{
    return reinterpret_cast<WNDPROC>(GetPropA(window, procProperty));
}

LRESULT CallOriginalProc(WNDPROC original, HWND window, const char* procProperty, UINT message, WPARAM wParam,
                         LPARAM lParam)
{
    if (message == WM_NCDESTROY)
        RemovePropA(window, procProperty);
    if (!original)
        return DefWindowProcA(window, message, wParam, lParam);
    return CallWindowProcA(original, window, message, wParam, lParam);
}
