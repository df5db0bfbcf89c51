#pragma once
#include <windows.h>
#include <commctrl.h>

#include <string>

// The system's image list of small icons and the places of paths in it. The shell library is
// loaded from the system folder on first use, so that a run that shows nothing never loads it.
// Callable from any thread. The list belongs to the system: nobody may destroy it.

// Null, with the system's error code, when the list cannot be had.
HIMAGELIST SystemSmallImageList(DWORD& error);

// The index of a path's small icon (with `open`, its open variant); -1, with the error code, on
// failure.
int SystemSmallIconIndex(const std::string& path, bool open, DWORD& error);
