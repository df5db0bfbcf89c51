#pragma once
#include <windows.h>

#include <string>
#include <vector>

// The user's name and organisation as the user-data page offers and keeps them.
struct RegisteredUser {
    std::string strOwner;        // "RegisteredOwner"
    std::string strOrganization; // "RegisteredOrganization"
};

// Where the setup keeps them, under HKEY_CURRENT_USER.
extern const char kSetupUserKey[];
// Longest text kept for either value; longer texts are cut.
const size_t kRegisteredTextLimit = 199;

struct RegistrySource {
    HKEY hRoot;
    const char* szPath;
};
// Where the defaults are read from, in order: the setup's own key, else the system's record of
// its owner (the NT key or the 9x key). The first key that opens is the source.
std::vector<RegistrySource> RegisteredUserSources(bool bNT);

// The two values from the first key that opens; each empty when absent, not a string or longer
// than the 200-byte buffer holds. Both empty when no key opens.
RegisteredUser ReadRegisteredUser(bool bNT);

// The text as it is kept: its first kRegisteredTextLimit characters.
std::string LimitRegisteredText(const std::string& text);

// Writes both values (cut to the limit) into the setup's own key, made when missing; false when
// the key cannot be made or a value not written.
bool WriteRegisteredUser(const RegisteredUser& user);
