#pragma once
#include <windows.h>

#include <optional>
#include <string>
#include <vector>

namespace e2e {

// Registry access as the 32-bit setup program sees it (KEY_WOW64_32KEY); names and string
// values are UTF-8 on this side.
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
