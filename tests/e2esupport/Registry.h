#pragma once
#include <windows.h>

#include <optional>
#include <string>
#include <vector>

namespace e2e {

// Registry access in the view the programs of this build see: the 32-bit one for the i686
// build the product ships (what `wine reg ... /reg:32` shows), the 64-bit one for the x86_64
// build. Names and string values are UTF-8 on this side.
std::optional<std::string> ReadRegistryString(HKEY root, const std::string& subkey, const std::string& value);
std::optional<DWORD> ReadRegistryDword(HKEY root, const std::string& subkey, const std::string& value);
bool RegistryKeyExists(HKEY root, const std::string& subkey);
bool RegistryValueExists(HKEY root, const std::string& subkey, const std::string& value);
std::vector<std::string> RegistrySubkeys(HKEY root, const std::string& subkey);
std::vector<std::string> RegistryValueNames(HKEY root, const std::string& subkey);

bool WriteRegistryString(HKEY root, const std::string& subkey, const std::string& value, const std::string& data);
bool WriteRegistryDword(HKEY root, const std::string& subkey, const std::string& value, DWORD data);
// Deletes the key with all its sub-keys; true when it is gone (also when it never was).
bool DeleteRegistryTree(HKEY root, const std::string& subkey);

}  // namespace e2e
