#pragma once
#include <windows.h>

// Asks whether the user really leaves the wizard (dialog 142): IDCANCEL (2) to go on with it,
// also for Escape and the close box; IDOK (1) to leave.
int ConfirmCancel(HWND owner);
