/*
 * Writes shortcut files through the shell's link object and records each path in the registry, so
 * that a later run can delete them without reading the script. Create walks one group's lines in a
 * component's script, has SaveOne write each file, and stores its path under the product's Links
 * key, in a subkey named after the script file. Remove reads those paths back, deletes the files
 * and then drops the subkey. Existing files are backed up through the context before they are
 * replaced or deleted, except in a full removal.
 */
#include "integration/ShellLinks.h"

#include "base/Handles.h"
#include "base/Paths.h"
#include "base/SetupLog.h"
#include "components/Component.h"
#include "components/ShellLinkGroup.h"
#include "engine/Installer.h"
#include "engine/StepContext.h"

#include <vector>

namespace {
const DWORD kPathSize = MAX_PATH;

std::string FieldText(Component& script, int field) { return script.GetString(field, ""); }

// Releases the shell's item list through the shell's own allocator.
struct ItemList {
    LPITEMIDLIST pList = nullptr;
    ~ItemList()
    {
        if (pList)
            CoTaskMemFree(pList);
    }
};

void DeleteKeyTree(HKEY parent, const std::string& name, SetupLog& log)
{
    UniqueRegKey key;
    if (RegOpenKeyExA(parent, name.c_str(), 0, KEY_ALL_ACCESS, key.put()) == ERROR_SUCCESS) {
        char sub[kPathSize + 1];
        // The index stays 0 because each deletion moves the next subkey into first place. A failed
        // deletion must leave the loop, or the same subkey would come up forever. Only one level
        // is emptied: on NT, RegDeleteKeyA fails for a subkey that has subkeys itself.
        for (;;) {
            DWORD length = sizeof sub;
            if (RegEnumKeyExA(key.get(), 0, sub, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
                break;
            LONG rc = RegDeleteKeyA(key.get(), sub);
            if (rc != ERROR_SUCCESS) {
                log.Printf("Can't delete the registry key %s\\%s (error %ld)\n", name.c_str(), sub,
                           static_cast<long>(rc));
                break;
            }
        }
    }
    // On NT a deleted key lingers until its last handle is closed, so this one is closed first.
    key.reset();
    LONG rc = RegDeleteKeyA(parent, name.c_str());
    if (rc != ERROR_SUCCESS && rc != ERROR_FILE_NOT_FOUND)
        log.Printf("Can't delete the registry key %s (error %ld)\n", name.c_str(), static_cast<long>(rc));
}

void DeleteRecordValue(const std::string& keyPath, const std::string& name, SetupLog& log)
{
    UniqueRegKey key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, keyPath.c_str(), 0, KEY_SET_VALUE, key.put()) != ERROR_SUCCESS)
        return;
    LONG rc = RegDeleteValueA(key.get(), name.c_str());
    if (rc != ERROR_SUCCESS)
        log.Printf("Can't delete the record of the shortcut %s (error %ld)\n", name.c_str(), static_cast<long>(rc));
}
// Kept for the rollback first: a run that fails afterwards puts the shortcut back. The removal of
// the whole product keeps none: its copy would hold the group folder, which goes in the same step.
bool DeleteShortcut(StepContext& context, const std::string& file)
{
    if (context.SetupType() != kSetupRemoveAll && GetFileAttributesA(file.c_str()) != INVALID_FILE_ATTRIBUTES)
        context.BackupFile(file);
    // Nothing is called after DeleteFileA, so Remove can still log its GetLastError.
    return DeleteFileA(file.c_str()) != 0;
}
} // namespace

std::string LinksKeyOf(const std::string& productKey) { return productKey + "\\Links"; }

std::string ComponentLinksKeyOf(const std::string& productKey, const std::string& scriptFileName)
{
    return LinksKeyOf(productKey) + "\\" + scriptFileName;
}

int ProgramsFolderId(bool allUsers, bool nt) { return allUsers && nt ? CSIDL_COMMON_PROGRAMS : CSIDL_PROGRAMS; }

int DesktopFolderId(bool allUsers, bool nt)
{
    return allUsers && nt ? CSIDL_COMMON_DESKTOPDIRECTORY : CSIDL_DESKTOPDIRECTORY;
}

std::string ShortcutPath(const std::string& folder, const std::string& name) { return folder + "\\" + name + ".lnk"; }

std::string PifPathOf(const std::string& path)
{
    size_t slash = path.find_last_of("\\/");
    size_t dot = path.rfind('.');
    // A dot before the last slash belongs to a folder: in "C:\a.b\Tool" the dot is at 4 and the
    // slash at 6, so ".pif" is appended. "Tool.v2.lnk" loses only its last extension and gives
    // "Tool.v2.pif".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return path + ".pif";
    return path.substr(0, dot) + ".pif";
}

bool GetSpecialFolderPath(int csidl, std::string& path)
{
    ItemList items;
    if (FAILED(SHGetSpecialFolderLocation(nullptr, csidl, &items.pList)) || !items.pList)
        return false;
    char buffer[kPathSize + 1] = "";
    if (!SHGetPathFromIDListA(items.pList, buffer))
        return false;
    // Written only on success, so a caller that starts with an empty string can test it for
    // failure.
    path = buffer;
    return true;
}

ShellLinks::ShellLinks(StepContext& context, IShellLinkA* shellLink) : m_context(context), m_pShellLink(shellLink) {}

void ShellLinks::Create(Component& component, const ShellLinkGroup& group, const std::string& folder,
                        bool desktopPass)
{
    m_context.PrepareScript(component);
    if (!component.FindLine(group.strKey.c_str()))
        return;
    const std::string recordPath = ComponentLinksKeyOf(m_context.Record().m_strProductKey, component.FileName());
    UniqueRegKey record;
    DWORD disposition = 0;
    LONG rc = RegCreateKeyExA(HKEY_LOCAL_MACHINE, recordPath.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                              KEY_ALL_ACCESS, nullptr, record.put(), &disposition);
    if (rc != ERROR_SUCCESS)
        m_context.Log().Printf("Can't create the registry key HKLM\\%s (error %ld)\n", recordPath.c_str(),
                               static_cast<long>(rc));
    else if (disposition == REG_CREATED_NEW_KEY)
        m_context.OnRollback(StepContext::UndoPhase::kAfterFiles, [recordPath](SetupLog& log) {
            // The key is new in this run, so all that is under it goes with it. A key that was
            // already there gets an undo for each value below instead, which keeps the other
            // records.
            DeleteKeyTree(HKEY_LOCAL_MACHINE, recordPath, log);
        });
    do {
        // In a do-while, continue jumps to the NextLine test, so a skipped or failed line doesn't
        // end the walk.
        if (desktopPass && component.GetInt(1, 0) == 0)
            continue;
        const std::string name = FieldText(component, 0);
        const std::string file = ShortcutPath(folder, name);
        if (!SaveOne(component, file)) {
            m_context.Log().Printf("ERROR: Cannot create shell link : %s\n", name.c_str());
            continue;
        }
        if (record) {
            // The path is the value's name and the data is only a null, so saving the same
            // shortcut again leaves one record.
            rc = RegSetValueExA(record.get(), file.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(""), 1);
            if (rc != ERROR_SUCCESS)
                m_context.Log().Printf("Can't record the shortcut %s (error %ld)\n", file.c_str(),
                                       static_cast<long>(rc));
            else if (disposition != REG_CREATED_NEW_KEY)
                m_context.OnRollback(StepContext::UndoPhase::kAfterFiles, [recordPath, file](SetupLog& log) {
                    DeleteRecordValue(recordPath, file, log);
                });
        }
    } while (component.NextLine());
}

bool ShellLinks::SaveOne(Component& component, const std::string& file)
{
    // One link object serves all the shortcuts, so every property is set each time, even when
    // empty; otherwise the previous line's arguments or icon would carry over.
    m_pShellLink->SetPath(FieldText(component, 2).c_str());
    m_pShellLink->SetArguments(FieldText(component, 3).c_str());
    m_pShellLink->SetWorkingDirectory(FieldText(component, 4).c_str());
    m_pShellLink->SetDescription(FieldText(component, 5).c_str());
    m_pShellLink->SetIconLocation(FieldText(component, 6).c_str(), component.GetInt(7, 0));
    // The low byte is the virtual key and the high byte the modifiers: 1601 is 0x0641, Ctrl (2)
    // plus Alt (4) with A (0x41).
    m_pShellLink->SetHotkey(static_cast<WORD>(component.GetInt(8, 0)));

    IPersistFile* persist = nullptr;
    if (FAILED(m_pShellLink->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&persist))) || !persist)
        return false;
    WCHAR wide[kPathSize + 1] = L"";
    const int converted = MultiByteToWideChar(CP_ACP, 0, file.c_str(), -1, wide, kPathSize);
    bool saved = false;
    // The conversion gives 0 when the path and its null don't fit in 260 wide characters; nothing
    // is then backed up or noted, and Create logs the failure.
    if (converted > 0) {
        // Replaced or new, the file is the run's: a failed run takes it back.
        if (GetFileAttributesA(file.c_str()) != INVALID_FILE_ATTRIBUTES)
            m_context.BackupFile(file);
        else
            m_context.NoteCreatedFile(file);
        saved = SUCCEEDED(persist->Save(wide, TRUE));
    }
    persist->Release();
    return saved;
}

void ShellLinks::Remove(StepContext& context, Component& component)
{
    SetupLog& log = context.Log();
    const std::string& productKey = context.Record().m_strProductKey;
    const std::string recordPath = ComponentLinksKeyOf(productKey, component.FileName());
    std::vector<std::string> files;
    {
        UniqueRegKey record;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, recordPath.c_str(), 0, KEY_READ, record.put()) != ERROR_SUCCESS)
            return;
        char name[kPathSize + 1];
        for (DWORD index = 0;; ++index) {
            // RegEnumValueA overwrites length with the size of the name, so it is set again for
            // each call.
            DWORD length = sizeof name;
            LONG rc = RegEnumValueA(record.get(), index, name, &length, nullptr, nullptr, nullptr, nullptr);
            if (rc == ERROR_NO_MORE_ITEMS)
                break;
            if (rc == ERROR_SUCCESS)
                files.push_back(name);
        }
    }
    for (const std::string& file : files) {
        if (DeleteShortcut(context, file))
            continue;
        log.Printf("Deleting link %s. LastError %lu\n", file.c_str(), GetLastError());
        // The shell saves a shortcut to a DOS program as a .pif, so a missing "Tool.lnk" may be on
        // disk as "Tool.pif".
        const std::string pif = PifPathOf(file);
        if (!DeleteShortcut(context, pif))
            log.Printf("Deleting link %s. LastError %lu\n", pif.c_str(), GetLastError());
    }
    UniqueRegKey links;
    // The handle used for reading was closed with its block. The subkey goes whether or not every
    // file did.
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, LinksKeyOf(productKey).c_str(), 0, KEY_ALL_ACCESS, links.put()) ==
        ERROR_SUCCESS)
        DeleteKeyTree(links.get(), component.FileName(), log);
}
