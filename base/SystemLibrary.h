#pragma once
#include "base/Handles.h"

#include <string>

// System libraries bound at run time are loaded from the system folder by full path, so that a
// foreign DLL lying in the distribution folder can never answer for them.
UniqueLibrary LoadSystemLibrary(const char* fileName);

// Where the system offers it, limits the default DLL search to the system folder.
void RestrictDllSearchToSystemFolder();

template <typename Fn>
Fn GetProcAddressAs(HMODULE module, const char* name)
{
    return module ? reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name))) : nullptr;
}

// The system folder; empty, with the thread's last error saying why, when the system does not tell.
std::string SystemFolder();

// The Windows folder: on a terminal server the shared one, not the user's own. Empty when the
// system does not tell.
std::string WindowsFolder();
