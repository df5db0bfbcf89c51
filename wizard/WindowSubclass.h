#pragma once
#include <windows.h>

// A control's window procedure replaced by one of ours. The original procedure is kept in a
// window property, so that ours can always pass a message on, even after its object has gone
// and someone else has put a procedure of their own on top of it.
void ReplaceWindowProc(HWND window, const char* procProperty, WNDPROC proc);
// Puts the original procedure back when ours is still the window's; otherwise ours stays in the
// chain, passing everything on.
void RestoreWindowProc(HWND window, const char* procProperty, WNDPROC proc);
// The procedure ours replaced; taken before a message is handled, since handling WM_NCDESTROY
// puts it back.
WNDPROC OriginalProc(HWND window, const char* procProperty);
// Passes a message on to that procedure; at WM_NCDESTROY the property goes too.
LRESULT CallOriginalProc(WNDPROC original, HWND window, const char* procProperty, UINT message, WPARAM wParam,
                         LPARAM lParam);
