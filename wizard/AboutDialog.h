#pragma once
#include <windows.h>

#include <string>

// The About box of the setup program (dialog 100) with the version of the running program.
void ShowAbout(HWND owner);

// "major.minor.build" as the About box shows a file version: the two halves of the most
// significant word and the low half of the least significant one.
std::string AboutVersionText(DWORD versionMS, DWORD versionLS);
