#include "integration/FolderRights.h"

#include <windows.h>
#include <aclapi.h>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// An identifier of the NT authority's built-in Administrators group (S-1-5-32-544).
struct AdministratorsSid {
    AdministratorsSid()
    {
        SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
        AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0, 0, &pSid);
    }
    ~AdministratorsSid() { FreeSid(pSid); }
    PSID pSid = nullptr;
};

// A list made by hand: each entry allowed or denied, own or inherited.
struct TestAcl {
    struct Entry {
        PSID pSid;
        bool bAllowed;
        DWORD mask;
        BYTE flags;
    };
    explicit TestAcl(const std::vector<Entry>& entries) : buffer(1024)
    {
        acl = reinterpret_cast<PACL>(buffer.data());
        InitializeAcl(acl, static_cast<DWORD>(buffer.size()), ACL_REVISION);
        for (const Entry& e : entries) {
            if (e.bAllowed)
                AddAccessAllowedAceEx(acl, ACL_REVISION, e.flags, e.mask, e.pSid);
            else
                AddAccessDeniedAceEx(acl, ACL_REVISION, e.flags, e.mask, e.pSid);
        }
    }
    std::vector<BYTE> buffer;
    PACL acl = nullptr;
};

TEST(FolderRights, TheEntryGrantsEveryoneReadAndExecuteOnly)
{
    EveryoneSid everyone;
    ASSERT_TRUE(everyone);
    for (bool folder : {true, false}) {
        SCOPED_TRACE(folder ? "folder" : "file");
        const EXPLICIT_ACCESS_A entry = EveryoneReadExecuteEntry(everyone.get(), folder);
        EXPECT_EQ(entry.grfAccessPermissions, static_cast<DWORD>(GENERIC_READ | GENERIC_EXECUTE));
        EXPECT_EQ(entry.grfAccessPermissions & (GENERIC_WRITE | GENERIC_ALL | WRITE_DAC | WRITE_OWNER | DELETE), 0u);
        EXPECT_EQ(entry.grfAccessMode, GRANT_ACCESS);
        EXPECT_EQ(entry.grfInheritance, folder ? static_cast<DWORD>(OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE)
                                               : static_cast<DWORD>(NO_INHERITANCE));
        EXPECT_EQ(entry.Trustee.TrusteeForm, TRUSTEE_IS_SID);
        EXPECT_TRUE(EqualSid(reinterpret_cast<PSID>(entry.Trustee.ptstrName), everyone.get()));
    }
}

TEST(FolderRights, EveryoneIsTheWorldIdentifier)
{
    EveryoneSid everyone;
    ASSERT_TRUE(everyone);
    ASSERT_TRUE(IsValidSid(everyone.get()));
    const SID_IDENTIFIER_AUTHORITY* authority = GetSidIdentifierAuthority(everyone.get());
    const BYTE world[6] = {0, 0, 0, 0, 0, 1};
    EXPECT_EQ(std::memcmp(authority->Value, world, 6), 0);
    ASSERT_EQ(*GetSidSubAuthorityCount(everyone.get()), 1);
    EXPECT_EQ(*GetSidSubAuthority(everyone.get(), 0), 0u);
}

TEST(FolderRights, OnlyAnOwnEntryForEveryoneCounts)
{
    EveryoneSid everyone;
    AdministratorsSid admins;
    struct Case {
        const char* szName;
        std::vector<TestAcl::Entry> entries;
        bool bNamed;
    };
    const Case cases[] = {
        {"administrators only", {{admins.pSid, true, GENERIC_ALL, 0}}, false},
        {"everyone allowed", {{admins.pSid, true, GENERIC_ALL, 0}, {everyone.get(), true, GENERIC_READ, 0}}, true},
        {"everyone denied", {{everyone.get(), false, GENERIC_WRITE, 0}}, true},
        {"everyone inherited only", {{everyone.get(), true, GENERIC_READ, INHERITED_ACE}}, false},
        {"empty list", {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.szName);
        TestAcl acl(c.entries);
        EXPECT_EQ(AclNamesEveryoneExplicitly(acl.acl, everyone.get()), c.bNamed);
    }
    EXPECT_FALSE(AclNamesEveryoneExplicitly(nullptr, everyone.get()));
}

TEST(FolderRights, TheMergedListKeepsWhatWasThereAndAddsTheGrant)
{
    EveryoneSid everyone;
    AdministratorsSid admins;
    TestAcl before({{admins.pSid, true, GENERIC_ALL, OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE}});
    DWORD error = 0;
    PACL merged = MergeEveryoneEntry(before.acl, everyone.get(), true, error);
    ASSERT_NE(merged, nullptr) << error;
    bool adminsKept = false;
    int everyoneEntries = 0;
    for (DWORD i = 0; i < merged->AceCount; ++i) {
        void* ace = nullptr;
        ASSERT_TRUE(GetAce(merged, i, &ace));
        const ACE_HEADER* header = static_cast<ACE_HEADER*>(ace);
        ASSERT_EQ(header->AceType, ACCESS_ALLOWED_ACE_TYPE);
        const ACCESS_ALLOWED_ACE* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
        PSID sid = const_cast<DWORD*>(&allowed->SidStart);
        if (EqualSid(sid, admins.pSid)) {
            adminsKept = allowed->Mask == GENERIC_ALL;
        } else if (EqualSid(sid, everyone.get())) {
            ++everyoneEntries;
            EXPECT_EQ(allowed->Mask, static_cast<DWORD>(GENERIC_READ | GENERIC_EXECUTE));
            EXPECT_EQ(header->AceFlags &
                          (OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE | INHERIT_ONLY_ACE | NO_PROPAGATE_INHERIT_ACE),
                      OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE);
        }
    }
    EXPECT_TRUE(adminsKept);
    EXPECT_EQ(everyoneEntries, 1);
    EXPECT_EQ(merged->AceCount, 2);
    LocalFree(merged);

    // A file's copy of the entry passes nothing on.
    merged = MergeEveryoneEntry(nullptr, everyone.get(), false, error);
    ASSERT_NE(merged, nullptr) << error;
    ASSERT_EQ(merged->AceCount, 1);
    void* ace = nullptr;
    ASSERT_TRUE(GetAce(merged, 0, &ace));
    EXPECT_EQ(static_cast<ACE_HEADER*>(ace)->AceFlags & (OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE), 0);
    LocalFree(merged);
}

TEST(FolderRights, NoCheckOutsideNTOrOnAVolumeThatCannotBeAsked)
{
    EXPECT_FALSE(CheckPathForACL("C:\\Program Files\\Product", false));
    // Two backslashes, a server and a share: the first three characters are no volume root.
    EXPECT_FALSE(CheckPathForACL("\\\\server\\share\\Product", true));
}

} // namespace
