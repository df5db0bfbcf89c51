/*
 * Gives each shortcut group a full folder path, then makes or deletes the shortcuts of the run's
 * components. UpdateShellLinks first drops repeated groups; ResolveGroupFolders then turns each
 * strText into a path, read from the product's Links key or formed and stored there. From then on
 * an empty strText means that the group is skipped. A full removal goes through RemoveProductLinks
 * and needs no COM; otherwise UpdateGroups offers every component to each group, with one shared
 * IShellLinkA. Failures are logged or shown, and the step returns 0 regardless.
 */
#include "integration/ShellLinkSteps.h"

#include "base/FolderRemoval.h"
#include "base/Handles.h"
#include "base/Paths.h"
#include "base/Prompt.h"
#include "base/SetupLog.h"
#include "components/Component.h"
#include "components/ShellLinkGroup.h"
#include "engine/Installer.h"
#include "engine/StepContext.h"
#include "integration/ShellLinks.h"

#include <objbase.h>
#include <shellapi.h>

#include <string>
#include <vector>

namespace {
const DWORD kPathSize = MAX_PATH;

// The component whose script declares the group; null when only the product's own script does.
Component* DeclaringComponent(StepContext& context, const ShellLinkGroup& group)
{
    for (Component* component : context.Components()) {
        if (component->FindLine("Shell links", group.strKey.c_str()))
            return component;
    }
    return nullptr;
}

// A section declared twice is one group: its first declaration gives the folder.
std::vector<ShellLinkGroup> DistinctGroups(const std::vector<ShellLinkGroup>& declared, SetupLog& log)
{
    std::vector<ShellLinkGroup> groups;
    for (const ShellLinkGroup& group : declared) {
        bool seen = false;
        // Case is ignored because the key also names a registry value, and the registry takes
        // "Main" and "MAIN" as one name: two such groups would share a single recorded folder.
        for (const ShellLinkGroup& kept : groups)
            seen = seen || lstrcmpiA(kept.strKey.c_str(), group.strKey.c_str()) == 0;
        if (seen)
            log.Printf("Shell link group %s is declared again; its first folder is used\n", group.strKey.c_str());
        else
            groups.push_back(group);
    }
    return groups;
}

bool CreateFolderChain(StepContext& context, const std::string& folder)
{
    if (GetFileAttributesA(folder.c_str()) != INVALID_FILE_ATTRIBUTES)
        return true;
    context.NoteFoldersOf(folder);
    std::string partial;
    size_t position = 0;
    // Each pass takes the path one part further: "C:\Menu\Maker" gives "C:", "C:\Menu" and
    // "C:\Menu\Maker". After the last part find returns npos, so substr yields the whole string
    // and the loop ends.
    for (;;) {
        size_t slash = folder.find('\\', position);
        partial = folder.substr(0, slash);
        position = slash == std::string::npos ? slash : slash + 1;
        // Two characters or fewer is a drive such as "C:", which can't be created.
        // ERROR_ALREADY_EXISTS passes, since the folder may appear between the check and the call.
        if (partial.size() > 2 && GetFileAttributesA(partial.c_str()) == INVALID_FILE_ATTRIBUTES &&
            !CreateDirectoryA(partial.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
            context.Log().Printf("Can't create the folder %s (error %lu)\n", partial.c_str(), GetLastError());
            return false;
        }
        if (position == std::string::npos)
            return true;
    }
}

// Reads the recorded folders, or on the first run forms and records them.
void ResolveGroupFolders(StepContext& context, std::vector<ShellLinkGroup>& groups)
{
    SetupLog& log = context.Log();
    const std::string linksPath = LinksKeyOf(context.Record().m_strProductKey);
    UniqueRegKey links;
    // A key that opens holds the folders of an earlier run; they are reused even if the Programs
    // folder or the script's text has changed since.
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, linksPath.c_str(), 0, KEY_ALL_ACCESS, links.put()) == ERROR_SUCCESS) {
        for (ShellLinkGroup& group : groups) {
            char folder[kPathSize + 1] = "";
            DWORD size = kPathSize;
            DWORD type = 0;
            if (RegQueryValueExA(links.get(), group.strKey.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(folder),
                                 &size) == ERROR_SUCCESS &&
                type == REG_SZ) {
                // Registry data need not end in a null, so one is set here. The buffer has a byte
                // to spare for it: a value of exactly 260 bytes ends at folder[260], and a longer
                // one fails the query and takes the branch below.
                folder[size < kPathSize ? size : kPathSize] = 0;
                group.strText = folder;
            } else {
                // A group added after the first installation: skipped, it has no folder of its own yet.
                log.Printf("No folder recorded for the shell link group %s\n", group.strKey.c_str());
                group.strText.clear();
            }
        }
        return;
    }
    LONG rc = RegCreateKeyExA(HKEY_LOCAL_MACHINE, linksPath.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                              KEY_ALL_ACCESS, nullptr, links.put(), nullptr);
    if (rc != ERROR_SUCCESS)
        log.Printf("Can't create the registry key HKLM\\%s (error %ld)\n", linksPath.c_str(), static_cast<long>(rc));
    else
        context.OnRollback(StepContext::UndoPhase::kAfterFiles, [linksPath](SetupLog& undoLog) {
            // On NT RegDeleteKeyA refuses a key that has subkeys, so the component keys that
            // ShellLinks::Create puts under this one must be gone when this undo runs.
            if (RegDeleteKeyA(HKEY_LOCAL_MACHINE, linksPath.c_str()) != ERROR_SUCCESS)
                undoLog.Printf("Can't delete the registry key HKLM\\%s\n", linksPath.c_str());
        });
    log.Write("UpdateShellLinks() start walk on ShellLinkGroups\n");
    for (ShellLinkGroup& group : groups) {
        std::string base;
        if (!GetSpecialFolderPath(ProgramsFolderId(group.nValue != 0, context.IsNT()), base)) {
            log.Printf("Can't find the Programs folder for the shell link group %s\n", group.strKey.c_str());
            // Left as it was, the bare group name would be used as a path relative to the current
            // folder.
            group.strText.clear();
            continue;
        }
        group.strText = JoinPath(base, group.strText);
        // Without the key the folder still serves this run, but the next one will find no record
        // of it.
        if (links) {
            rc = RegSetValueExA(links.get(), group.strKey.c_str(), 0, REG_SZ,
                                reinterpret_cast<const BYTE*>(group.strText.c_str()),
                                static_cast<DWORD>(group.strText.size() + 1));
            if (rc != ERROR_SUCCESS)
                log.Printf("Can't record the folder of the shell link group %s (error %ld)\n", group.strKey.c_str(),
                           static_cast<long>(rc));
        }
    }
    log.Write("UpdateShellLinks() finish walk on ShellLinkGroups\n");
}

void RemoveProductLinks(StepContext& context, const std::vector<ShellLinkGroup>& groups)
{
    // Shortcuts go before the folders, which are removed only when empty. Every component is
    // visited, whatever its own install or remove state.
    for (Component* component : context.Components())
        ShellLinks::Remove(context, *component);
    const FolderExclusions none;
    const unsigned emptyOnly = kRemoveSelf | kRemoveEmptySubs;
    for (const ShellLinkGroup& group : groups) {
        if (group.strText.empty())
            continue;
        RemoveFolderTree(group.strText, emptyOnly, none);
        // The parent is the maker's folder of a group like "Maker\Product"; the user's Programs
        // folder itself stays, however empty.
        std::string programs;
        GetSpecialFolderPath(ProgramsFolderId(group.nValue != 0, context.IsNT()), programs);
        size_t slash = group.strText.find_last_of('\\');
        // A backslash at index 2 follows the drive: "C:\Tools" would give the parent "C:", which
        // is left alone, while "C:\Menu\Maker\Product" gives "C:\Menu\Maker".
        if (slash != std::string::npos && slash > 2) {
            const std::string parent = group.strText.substr(0, slash);
            if (lstrcmpiA(NormalizePath(parent).c_str(), NormalizePath(programs).c_str()) != 0)
                RemoveFolderTree(parent, emptyOnly, none);
        }
    }
}

std::string UpdateGroups(StepContext& context, IShellLinkA* shellLink, const std::vector<ShellLinkGroup>& groups)
{
    SetupLog& log = context.Log();
    ShellLinks links(context, shellLink);
    std::string folderToOpen;
    for (const ShellLinkGroup& group : groups) {
        if (group.strText.empty())
            continue;
        const int desktopId = DesktopFolderId(group.nValue != 0, context.IsNT());
        std::string desktop;
        GetSpecialFolderPath(desktopId, desktop);
        log.Printf("GetSpecialFolderLocation %d\n", desktopId);
        Component* declaring = DeclaringComponent(context, group);
        // A group declared by a component gets its folder only when that component is being
        // installed; one declared by the product alone gets it on any run that isn't maintenance.
        // If several folders qualify, the last one is opened at the end.
        if (declaring ? declaring->IsToInstall() : !context.IsMaintenance()) {
            if (CreateFolderChain(context, group.strText)) {
                log.Printf("SetupCreateDirectory %s\n", group.strText.c_str());
                folderToOpen = group.strText;
            }
        }
        for (Component* component : context.Components()) {
            if (component->IsToInstall()) {
                links.Create(*component, group, group.strText, false);
                if (group.bDesktop && !desktop.empty())
                    links.Create(*component, group, desktop, true);
            } else if (component->IsToRemove()) {
                // This is reached once per group, though Remove takes all of the component's
                // shortcuts in one go; once its record key is deleted, later calls return early.
                ShellLinks::Remove(context, *component);
            }
        }
    }
    return folderToOpen;
}
} // namespace

namespace steps {
DWORD UpdateShellLinks(StepContext& context)
{
    SetupLog& log = context.Log();
    // A copy: the recorded folders are this run's, the script's names stay for the wizard.
    std::vector<ShellLinkGroup> groups = DistinctGroups(context.Record().m_linkGroups, log);
    ResolveGroupFolders(context, groups);
    if (context.SetupType() == kSetupRemoveAll) {
        RemoveProductLinks(context, groups);
        return 0;
    }
    // With no group there is nothing for a shell-link object to do: COM, shell32 and their
    // companions stay unbound.
    bool anyGroup = false;
    for (const ShellLinkGroup& group : groups)
        anyGroup = anyGroup || !group.strText.empty();
    if (!anyGroup)
        return 0;
    const HRESULT initialised = CoInitialize(nullptr);
    if (FAILED(initialised))
        AskRun("Error : CoInitialize(NULL)", MB_OK);
    std::string folderToOpen;
    IShellLinkA* shellLink = nullptr;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                reinterpret_cast<void**>(&shellLink))) ||
        !shellLink) {
        log.Write("ERROR : CoCreateInstance(CLSID_ShellLink, ... )\n");
    } else {
        log.Write("CoCreateInstance SUCCEEDED\n");
        folderToOpen = UpdateGroups(context, shellLink, groups);
        shellLink->Release();
    }
    // CoInitialize also succeeds with S_FALSE when COM is already up on this thread, and that call
    // needs its own CoUninitialize; a failed one must not have it. The link object is released
    // above, while COM is still there.
    if (SUCCEEDED(initialised))
        CoUninitialize();
    log.Write("CoUninitialize\n");
    // Nobody looks at a window in an unattended run.
    if (!context.IsMaintenance() && !folderToOpen.empty() && !context.Record().m_bSilent) {
        HINSTANCE result =
            ShellExecuteA(nullptr, "open", folderToOpen.c_str(), nullptr, folderToOpen.c_str(), SW_SHOWNORMAL);
        // ShellExecuteA returns a number in the guise of an HINSTANCE: values up to 32 are errors.
        const bool opened = reinterpret_cast<INT_PTR>(result) > 32;
        log.Printf("ShellExecute %s %s\n", folderToOpen.c_str(), opened ? "SUCCEEDED" : "FAILURE");
    }
    return 0;
}
} // namespace steps
