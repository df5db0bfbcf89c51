/*
 * Moves an owner name and an organization between the registry and a RegisteredUser. Reading walks
 * the list from RegisteredUserSources and stops at the first key that opens. Writing goes to the
 * setup's own key alone, which stands first in that list, so saved values are found again by the
 * next read.
 */
#include "wizard/RegisteredUser.h"

#include "base/Handles.h"
#include "base/Registry.h"

const char kSetupUserKey[] = "Software\\Morvalen\\Setup";

namespace {
const char kOwnerValue[] = "RegisteredOwner";
const char kOrganizationValue[] = "RegisteredOrganization";
// The page's buffers: 199 characters and the terminating zero.
const size_t kReadBufferSize = 200;

std::string ReadValue(HKEY key, const char* name)
{
    std::string value;
    // Whatever a failed read left in the string is dropped, so the caller sees a whole value or an
    // empty one.
    if (!ReadRegistryString(key, name, kReadBufferSize, value))
        return std::string();
    return value;
}

bool WriteValue(HKEY key, const char* name, const std::string& text)
{
    const std::string kept = LimitRegisteredText(text);
    // REG_SZ data is counted with its terminating zero: 199 kept characters make 200 bytes, which
    // is exactly kReadBufferSize.
    return RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(kept.c_str()),
                          static_cast<DWORD>(kept.size() + 1)) == ERROR_SUCCESS;
}
} // namespace

std::vector<RegistrySource> RegisteredUserSources(bool bNT)
{
    return {{HKEY_CURRENT_USER, kSetupUserKey},
            {HKEY_LOCAL_MACHINE,
             bNT ? "Software\\Microsoft\\Windows NT\\CurrentVersion" : "Software\\Microsoft\\Windows\\CurrentVersion"}};
}

RegisteredUser ReadRegisteredUser(bool bNT)
{
    RegisteredUser user;
    for (const RegistrySource& source : RegisteredUserSources(bNT)) {
        UniqueRegKey key;
        if (RegOpenKeyExA(source.hRoot, source.szPath, 0, KEY_READ, key.put()) != ERROR_SUCCESS)
            continue;
        user.strOwner = ReadValue(key.get(), kOwnerValue);
        user.strOrganization = ReadValue(key.get(), kOrganizationValue);
        // Stops even if the opened key holds neither value, so the pair is never mixed from two
        // keys.
        break;
    }
    return user;
}

std::string LimitRegisteredText(const std::string& text) { return text.substr(0, kRegisteredTextLimit); }

bool WriteRegisteredUser(const RegisteredUser& user)
{
    UniqueRegKey key;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, kSetupUserKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE, nullptr,
                        key.put(), nullptr) != ERROR_SUCCESS)
        return false;
    // Both writes run before the results are joined, so a failed owner does not keep the
    // organization from being written.
    const bool owner = WriteValue(key.get(), kOwnerValue, user.strOwner);
    const bool organization = WriteValue(key.get(), kOrganizationValue, user.strOrganization);
    return owner && organization;
}
