#pragma once
#include <windows.h>

#include <string>
#include <vector>

// Grants the folder's access entry inside the small modal progress window (template 148), which
// shows each item as it is worked on and closes itself when the work is done: nobody has to
// answer it, in an unattended run either. Without the template (a program that has no such
// resource) the grant runs without a window. Gives the items shown, relative to the folder.
std::vector<std::string> GrantWithProgressWindow(HWND owner, const std::string& folder, bool nt4);

// The item as the window shows it: its path below the folder, without the leading separator;
// empty for the folder itself.
std::string ProgressItemText(const std::string& folder, const std::string& path);
