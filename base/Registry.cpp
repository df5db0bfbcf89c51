/*
 * Maps short root names to the predefined keys, reads string values and empties a key of its
 * subkeys. Both readers ask for type and size first, then fetch the data and check the type again,
 * because another process may change the value in between. On failure they leave the caller's
 * string as it was.
 */
#include "base/Registry.h"

#include "base/Handles.h"

#include <vector>

HKEY RegistryRootFromName(const char* name)
{
    if (!name)
        return nullptr;
    if (lstrcmpiA(name, "HKCR") == 0)
        return HKEY_CLASSES_ROOT;
    if (lstrcmpiA(name, "HKCU") == 0)
        return HKEY_CURRENT_USER;
    if (lstrcmpiA(name, "HKLM") == 0)
        return HKEY_LOCAL_MACHINE;
    if (lstrcmpiA(name, "HKU") == 0)
        return HKEY_USERS;
    return nullptr;
}

namespace {
bool IsStringType(DWORD type) { return type == REG_SZ || type == REG_EXPAND_SZ; }

// The bytes of a string value up to its first zero; a value without one ends where its data ends.
std::string StringFromValueData(const std::vector<char>& data, DWORD size)
{
    size_t n = 0;
    while (n < size && data[n])
        ++n;
    return std::string(data.data(), n);
}
} // namespace

bool ReadRegistryString(HKEY key, const char* valueName, size_t limit, std::string& value)
{
    DWORD type = 0, size = 0;
    if (RegQueryValueExA(key, valueName, nullptr, &type, nullptr, &size) != ERROR_SUCCESS || !IsStringType(type))
        return false;
    // The limit counts stored bytes, a stored terminator included: with 260, a text of 259
    // characters and its zero just fits.
    if (size > limit)
        return false; // does not fit the reader's buffer
    std::vector<char> data(limit + 1, 0);
    size = static_cast<DWORD>(limit);
    if (RegQueryValueExA(key, valueName, nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size) !=
            ERROR_SUCCESS ||
        !IsStringType(type))
        return false;
    value = StringFromValueData(data, size);
    return true;
}

bool ReadRegistryStringWhole(HKEY key, const char* valueName, std::string& value)
{
    // Each round asks for the size anew; after four rounds a value that keeps growing counts as
    // unreadable, so the loop is bounded.
    for (int attempt = 0; attempt < 4; ++attempt) {
        DWORD type = 0, size = 0;
        if (RegQueryValueExA(key, valueName, nullptr, &type, nullptr, &size) != ERROR_SUCCESS || !IsStringType(type))
            return false;
        std::vector<char> data(size + 1, 0);
        LONG rc = RegQueryValueExA(key, valueName, nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size);
        if (rc == ERROR_MORE_DATA)
            continue; // the value grew between the two reads
        if (rc != ERROR_SUCCESS || !IsStringType(type))
            return false;
        value = StringFromValueData(data, size);
        return true;
    }
    return false;
}

bool DeleteRegistrySubkeys(HKEY key)
{
    char name[256];
    for (;;) {
        DWORD length = sizeof name;
        // Index 0 each time: once a subkey is deleted the next one takes its place, and a rising
        // index would skip keys.
        LONG rc = RegEnumKeyExA(key, 0, name, &length, nullptr, nullptr, nullptr, nullptr);
        if (rc == ERROR_NO_MORE_ITEMS)
            return true;
        if (rc != ERROR_SUCCESS)
            return false;
        UniqueRegKey child;
        if (RegOpenKeyExA(key, name, 0, KEY_ALL_ACCESS, child.put()) != ERROR_SUCCESS)
            return false;
        // On NT, RegDeleteKeyA refuses a key that still has subkeys, so the child is emptied
        // first. Its handle is then closed before the delete, since a deleted key lingers until
        // its last handle is gone. A failure stops the walk, and what was deleted up to then stays
        // deleted.
        if (!DeleteRegistrySubkeys(child.get()))
            return false;
        child.reset();
        if (RegDeleteKeyA(key, name) != ERROR_SUCCESS)
            return false;
    }
}
