/*
 * Gives Everyone read and execute access to the destination folder before any file changes begin.
 * DoFilesInstallation skips component changes and full removals, lets CheckPathForACL decide
 * whether the folder still lacks an entry of its own, and hands the work on with an NT 4 flag.
 * GrantEveryoneAccess then changes the folder itself and, on NT 4, walks down through ApplyBelow,
 * with ApplyEntry rewriting one access list at a time. Each entry point binds its own
 * SecurityFunctions and does nothing to the disk when that binding is incomplete.
 */
#include "integration/FolderRights.h"

#include "base/Handles.h"
#include "base/Prompt.h"
#include "base/SetupLog.h"
#include "components/Component.h"
#include "engine/EngineSteps.h"
#include "engine/Installer.h"
#include "engine/StepContext.h"
#include "integration/RightsProgressWindow.h"

#include <cstdio>

namespace {
// The security functions, bound at run time: 9x lacks some of them and must still start.
class SecurityFunctions {
public:
    SecurityFunctions() : m_library(LoadLibraryA("ADVAPI32.DLL"))
    {
        if (!m_library)
            return;
        Bind(m_getNamed, "GetNamedSecurityInfoA");
        Bind(m_setEntries, "SetEntriesInAclA");
        Bind(m_setNamed, "SetNamedSecurityInfoA");
        Bind(m_getAce, "GetAce");
        Bind(m_equalSid, "EqualSid");
        // One missing export makes the whole object test false, so callers check it once and then
        // call through the pointers without further tests.
        m_bComplete = m_getNamed && m_setEntries && m_setNamed && m_getAce && m_equalSid;
    }
    explicit operator bool() const { return m_bComplete; }

    // decltype only reads the declaration and creates no import, so the program still loads on a
    // system that lacks the function.
    decltype(&GetNamedSecurityInfoA) m_getNamed = nullptr;
    decltype(&SetEntriesInAclA) m_setEntries = nullptr;
    decltype(&SetNamedSecurityInfoA) m_setNamed = nullptr;
    decltype(&GetAce) m_getAce = nullptr;
    decltype(&EqualSid) m_equalSid = nullptr;

private:
    template <typename F>
    void Bind(F& function, const char* name)
    {
        // A missing export leaves the pointer null, which the constructor's final test picks up.
        function = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(m_library.get(), name)));
    }

    // The pointers above lead into this library, so they must not be used after the object is
    // gone.
    UniqueLibrary m_library;
    bool m_bComplete = false;
};

// The format takes exactly one argument: %s when text is given, %lu when text is null and the
// number is printed instead.
void DebugPrintf(const char* format, const char* text, unsigned long number = 0)
{
    char line[MAX_PATH + 64];
    if (text)
        std::snprintf(line, sizeof(line), format, text);
    else
        std::snprintf(line, sizeof(line), format, number);
    OutputDebugStringA(line);
}

// The folder's list read, merged and written back; each failure goes to the debugger output and
// the walk goes on.
void ApplyEntry(const SecurityFunctions& api, const std::string& path, PSID everyone, bool folder)
{
    // Points into the descriptor's memory, so only the descriptor is freed, and not before the
    // merge has read the list.
    PACL current = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    DWORD rc = api.m_getNamed(const_cast<char*>(path.c_str()), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                              nullptr, &current, nullptr, &descriptor);
    if (rc != ERROR_SUCCESS) {
        DebugPrintf("GetSecurityInfo Error %lu\n", nullptr, rc);
        return;
    }
    EXPLICIT_ACCESS_A entry = EveryoneReadExecuteEntry(everyone, folder);
    PACL merged = nullptr;
    // Builds a new list and leaves the current one as it was; the new one is ours to free.
    rc = api.m_setEntries(1, &entry, current, &merged);
    if (rc != ERROR_SUCCESS) {
        DebugPrintf("SetEntriesInAcl Error %lu\n", nullptr, rc);
    } else {
        // Only the DACL flag is passed, so the null owner, group and audit arguments change
        // nothing.
        rc = api.m_setNamed(const_cast<char*>(path.c_str()), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                            nullptr, merged, nullptr);
        if (rc != ERROR_SUCCESS)
            DebugPrintf("SetSecurityInfo Error %lu\n", nullptr, rc);
        LocalFree(merged);
    }
    LocalFree(descriptor);
}

// NT 4 passes nothing on: each file and folder below gets the entry of its own.
bool ApplyBelow(const SecurityFunctions& api, const std::string& folder, PSID everyone, const RightsProgress& progress)
{
    DebugPrintf("Enter \"%s\"\n", folder.c_str());
    WIN32_FIND_DATAA found;
    // A folder that cannot be listed counts as walked: the result stays true and the caller goes
    // on with its siblings.
    UniqueFindHandle find(FindFirstFileA((folder + "\\*").c_str(), &found));
    bool goOn = true;
    if (find) {
        do {
            const std::string name = found.cFileName;
            // Without this test the walk would enter the same folder again or climb to its parent;
            // continue still fetches the next name in the loop's condition.
            if (name == "." || name == "..")
                continue;
            const std::string path = folder + "\\" + name;
            const bool isFolder = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
            if (!progress(path)) {
                goOn = false;
                break;
            }
            ApplyEntry(api, path, everyone, isFolder);
            // A folder gets its own entry before its contents are visited. False from any depth
            // ends the loop at each level above, so one refusal stops the whole walk.
            if (isFolder && !ApplyBelow(api, path, everyone, progress)) {
                goOn = false;
                break;
            }
        } while (FindNextFileA(find.get(), &found));
    }
    DebugPrintf("Leave \"%s\"\n", folder.c_str());
    return goOn;
}

bool NamesEveryone(const SecurityFunctions& api, PACL acl, PSID everyone)
{
    if (!acl)
        return false;
    for (DWORD i = 0; i < acl->AceCount; ++i) {
        void* ace = nullptr;
        if (!api.m_getAce(acl, i, &ace))
            continue;
        const ACE_HEADER* header = static_cast<const ACE_HEADER*>(ace);
        if (header->AceFlags & INHERITED_ACE)
            continue;
        // Allowed, denied and audit entries keep the identifier at the same place.
        if (header->AceType > ACCESS_DENIED_ACE_TYPE && header->AceType != SYSTEM_AUDIT_ACE_TYPE)
            continue;
        // SidStart is the first part of an identifier stored inside the entry, so its address
        // serves as the PSID.
        PSID sid = &static_cast<ACCESS_ALLOWED_ACE*>(ace)->SidStart;
        if (api.m_equalSid(sid, everyone))
            return true;
    }
    return false;
}
} // namespace

EXPLICIT_ACCESS_A EveryoneReadExecuteEntry(PSID everyone, bool folder)
{
    EXPLICIT_ACCESS_A entry = {};
    entry.grfAccessPermissions = GENERIC_READ | GENERIC_EXECUTE;
    entry.grfAccessMode = GRANT_ACCESS;
    entry.grfInheritance = folder ? (OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE) : NO_INHERITANCE;
    entry.Trustee.TrusteeForm = TRUSTEE_IS_SID;
    entry.Trustee.TrusteeType = TRUSTEE_IS_WELL_KNOWN_GROUP;
    // With TRUSTEE_IS_SID this field carries the identifier's pointer, not text, so the identifier
    // must outlive the use of the entry.
    entry.Trustee.ptstrName = static_cast<LPSTR>(everyone);
    return entry;
}

EveryoneSid::EveryoneSid()
{
    SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
    if (!AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, &m_pSid))
        m_pSid = nullptr;
}

EveryoneSid::~EveryoneSid()
{
    if (m_pSid)
        FreeSid(m_pSid);
}

bool AclNamesEveryoneExplicitly(PACL acl, PSID everyone)
{
    SecurityFunctions api;
    return api && NamesEveryone(api, acl, everyone);
}

PACL MergeEveryoneEntry(PACL current, PSID everyone, bool folder, DWORD& error)
{
    SecurityFunctions api;
    if (!api) {
        error = ERROR_PROC_NOT_FOUND;
        return nullptr;
    }
    EXPLICIT_ACCESS_A entry = EveryoneReadExecuteEntry(everyone, folder);
    PACL merged = nullptr;
    error = api.m_setEntries(1, &entry, current, &merged);
    return error == ERROR_SUCCESS ? merged : nullptr;
}

bool CheckPathForACL(const std::string& folder, bool nt)
{
    if (!nt)
        return false;
    // Expects a path with a drive letter: "C:\Program Files\X" gives "C:\", with the trailing
    // backslash that GetVolumeInformation requires.
    const std::string root = folder.substr(0, 3);
    DWORD flags = 0;
    if (!GetVolumeInformationA(root.c_str(), nullptr, 0, nullptr, nullptr, &flags, nullptr, 0)) {
        AskRun("Can't get volume information", MB_OK, 0, IDOK);
        return false;
    }
    if (!(flags & FS_PERSISTENT_ACLS))
        return false;
    SecurityFunctions api;
    EveryoneSid everyone;
    // When the question cannot be answered the result is false, and the folder's rights are left
    // alone.
    if (!api || !everyone)
        return false;
    PACL acl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (api.m_getNamed(const_cast<char*>(folder.c_str()), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                       &acl, nullptr, &descriptor) != ERROR_SUCCESS) {
        OutputDebugStringA("Some errors was in CheckPathForACL\n ");
        return false;
    }
    // The list lies inside the descriptor, so it must be examined before the descriptor is freed.
    const bool named = NamesEveryone(api, acl, everyone.get());
    LocalFree(descriptor);
    return !named;
}

void GrantEveryoneAccess(const std::string& folder, bool nt4, const RightsProgress& progress)
{
    SecurityFunctions api;
    EveryoneSid everyone;
    if (!api || !everyone)
        return;
    // The top folder is announced like the items below it; a refusal here leaves everything
    // unchanged.
    if (!progress(folder))
        return;
    ApplyEntry(api, folder, everyone.get(), true);
    if (nt4)
        ApplyBelow(api, folder, everyone.get(), progress);
}

DWORD steps::DoFilesInstallation(StepContext& context)
{
    const int type = context.SetupType();
    const std::string& destination = context.DestinationPath();
    if (type != kSetupAddRemove && type != kSetupRemoveAll && CheckPathForACL(destination, context.IsNT())) {
        context.Log().Printf("Everyone access for \"%s\"\n", destination.c_str());
        // Windows 9x also has a major version below 5, but CheckPathForACL has already returned
        // false there, so here it means NT 4.
        const bool nt4 = context.Record().m_osVersion.nMajor < 5;
        GrantWithProgressWindow(context.Window(), destination, nt4);
    }
    // The step's result comes from here alone; failing to set the rights does not stop the
    // installation.
    return BeginFileChanges(context);
}
