#pragma once
#include "RemoteMemory.h"
#include "Transcript.h"

#include <windows.h>

#include <string>
#include <vector>

namespace testdriver {

// What a list box, combo box, list view or tree view of another process holds.
struct ListReading {
    std::vector<TranscriptItem> items;
    std::vector<int> selected;
    std::vector<int> states;        // state images, all 0 when no item has one
    std::vector<int> images;        // list and tree views with an image list: each item's picture
    std::vector<ULONG_PTR> handles; // tree views: the item handles, in the order of `items`
};

// Messages to another process's controls: never wait long on a program that has stopped.
bool SendTo(HWND window, UINT message, WPARAM wParam, LPARAM lParam, DWORD_PTR* result = nullptr,
            UINT timeoutMs = 1000);

// False when the items cannot be read (a list or tree view of a process the driver cannot reach).
bool ReadListItems(HWND control, const std::string& kind, const TargetProcess& process, ListReading& reading);

// Selects item `index` of `reading` as a click would, so that the program gets the notification a
// click sends. Returns what went wrong, or "".
std::string SelectListItem(HWND control, const std::string& kind, const TargetProcess& process,
                           const ListReading& reading, int index);

} // namespace testdriver
