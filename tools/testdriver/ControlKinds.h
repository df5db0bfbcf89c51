#pragma once
#include <windows.h>

#include <string>

namespace testdriver {

// What the transcript calls a control of window class `windowClass` with `style`: static, button,
// check, radio, group, edit, password, richedit, listview, treeview, combobox, listbox, picture,
// or the class name itself. Empty for what is no control to the user (frames, lines, rectangles,
// the dialogs that hold a wizard's pages).
std::string ControlKind(const std::wstring& windowClass, LONG style, bool password);

// Whether the driver looks inside: dialogs and windows of unknown classes hold controls; a known
// control's own children (a combo box's edit, a list view's header) are part of it.
bool HoldsControls(const std::wstring& windowClass);

} // namespace testdriver
