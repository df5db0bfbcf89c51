#pragma once
#include "engine/InstallStep.h"

#include <windows.h>
#include <aclapi.h>

#include <functional>
#include <string>

// Everyone may read and run what the product installs, and nothing more: write access would let
// any local user replace programs that the product's services run with the highest rights.
// On folders the entry is inherited by files and sub-folders; on files it is not inherited.
EXPLICIT_ACCESS_A EveryoneReadExecuteEntry(PSID everyone, bool folder);

// The world authority's one identifier (S-1-1-0); freed by the owner.
struct EveryoneSid {
    EveryoneSid();
    ~EveryoneSid();
    EveryoneSid(const EveryoneSid&) = delete;
    EveryoneSid& operator=(const EveryoneSid&) = delete;
    PSID get() const { return m_pSid; }
    explicit operator bool() const { return m_pSid != nullptr; }

private:
    PSID m_pSid = nullptr;
};

// True when one of the list's own entries (not an inherited one) names Everyone, whatever it
// allows or denies. A missing list names nobody.
bool AclNamesEveryoneExplicitly(PACL acl, PSID everyone);

// The folder's access list with the Everyone entry merged in: the entries it had are kept, the
// owner, group and audit list are not touched. Null with the error when it cannot be made; the
// caller frees the list with LocalFree.
PACL MergeEveryoneEntry(PACL current, PSID everyone, bool folder, DWORD& error);

// NT, a volume that keeps access lists, and no own entry for Everyone in the folder's list. A
// volume that cannot be asked is shown and counts as no.
bool CheckPathForACL(const std::string& folder, bool nt);

// Adds the entry to the folder and, on NT 4 (whose folders do not pass entries on by themselves),
// to everything below it. `progress` gets each item before it is changed; false stops the walk.
using RightsProgress = std::function<bool(const std::string& path)>;
void GrantEveryoneAccess(const std::string& folder, bool nt4, const RightsProgress& progress);

namespace steps {
// The file changes begin: on a first installation or a reinstall the destination is made
// readable by everyone first.
DWORD DoFilesInstallation(StepContext& context);
} // namespace steps
