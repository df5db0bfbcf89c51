#pragma once
#include <windows.h>

#include <string>

// "HKCR", "HKCU", "HKLM", "HKU" in any case; null for anything else.
HKEY RegistryRootFromName(const char* name);
// Reads a REG_SZ (or REG_EXPAND_SZ) value of at most `limit` bytes; false when it cannot.
bool ReadRegistryString(HKEY key, const char* valueName, size_t limit, std::string& value);
// Reads a whole string value, whatever its length.
bool ReadRegistryStringWhole(HKEY key, const char* valueName, std::string& value);
// Deletes every subkey of `key` depth-first; false when one of them cannot be deleted.
bool DeleteRegistrySubkeys(HKEY key);
