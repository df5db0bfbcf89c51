#pragma once
#include <windows.h>

// The end of a successful installation (dialog 146), with the offer to show the readme file
// when there is one. True when the user left it with OK and the offer ticked.
bool ShowCompletion(HWND owner, bool readmeAvailable);
