/*
 * Carries out the system.ini driver requests that are stored as registry values, then deletes
 * their key. Each value is read by index, its data is split into a DLL path and an add flag, and
 * both go to one shared SysIniEditor that edits the file. The editor takes its backup before the
 * first edit; that copy serves failed requests in the loop as well as the rollback handler, which
 * shares ownership of the editor.
 */
#include "integration/SysIniSteps.h"

#include "base/Handles.h"
#include "base/SetupLog.h"
#include "engine/StepContext.h"
#include "integration/SysIniEditor.h"

#include <memory>

const char kDriversIniRequestsKey[] = "Software\\Morvalen\\Setup\\UpdateDriversINI";

namespace {
const DWORD kFieldSize = 260;

std::string Clipped(const std::string& text) { return text.size() > kFieldSize ? text.substr(0, kFieldSize) : text; }

void DeleteRequests(SetupLog& log)
{
    HKEY raw = nullptr;
    // The parent is opened because RegDeleteKeyA names the key to delete relative to an open one.
    LONG rc = RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Morvalen\\Setup", 0, KEY_ALL_ACCESS, &raw);
    UniqueRegKey setup(raw);
    if (rc == ERROR_SUCCESS)
        rc = RegDeleteKeyA(setup.get(), "UpdateDriversINI");
    if (rc != ERROR_SUCCESS)
        log.Printf("Can't delete HKLM\\%s (error %ld)\n", kDriversIniRequestsKey, static_cast<long>(rc));
}

// One value of the request key, or false when there are no more.
struct RequestValue {
    std::string strName;
    std::string strData;
    bool bUsable = false;
};
// Returning true with bUsable false means "skip this one and go on", so one oversized or
// non-string value does not hide those after it. Any other read error ends the enumeration.
bool ReadRequest(HKEY key, DWORD index, RequestValue& value, SetupLog& log)
{
    char name[kFieldSize + 1] = "";
    BYTE data[kFieldSize + 1] = {};
    DWORD nameLength = sizeof name;
    // One byte less than the buffer, which leaves room for the null added below.
    DWORD dataSize = kFieldSize;
    DWORD type = 0;
    LONG rc = RegEnumValueA(key, index, name, &nameLength, nullptr, &type, data, &dataSize);
    if (rc == ERROR_NO_MORE_ITEMS)
        return false;
    value = RequestValue();
    if (rc == ERROR_MORE_DATA) {
        log.Printf("Skipping request %lu of HKLM\\%s: longer than %lu characters\n", static_cast<unsigned long>(index),
                   kDriversIniRequestsKey, static_cast<unsigned long>(kFieldSize));
        return true;
    }
    if (rc != ERROR_SUCCESS) {
        log.Printf("Can't read request %lu of HKLM\\%s (error %ld)\n", static_cast<unsigned long>(index),
                   kDriversIniRequestsKey, static_cast<long>(rc));
        return false;
    }
    value.strName = name;
    if (type != REG_SZ && type != REG_EXPAND_SZ) {
        log.Printf("Skipping request \"%s\" of HKLM\\%s: not a string (type %lu)\n", name, kDriversIniRequestsKey,
                   static_cast<unsigned long>(type));
        return true;
    }
    // Registry strings may be stored without their null: "x.dll,1" saved as 7 bytes gets its end
    // at data[7].
    data[dataSize < sizeof data ? dataSize : kFieldSize] = 0;
    value.strData = reinterpret_cast<const char*>(data);
    value.bUsable = true;
    return true;
}
} // namespace

// Only the first character after the comma and any spaces decides: "c:\a.dll, 1" adds,
// "c:\a.dll,0" removes. Data without a comma is all path and means a removal.
DriversIniRequest ParseDriversIniRequest(const std::string& data)
{
    DriversIniRequest request;
    size_t comma = data.find(',');
    request.strDllPath = Clipped(data.substr(0, comma));
    if (comma != std::string::npos) {
        std::string flag = data.substr(comma + 1);
        size_t start = flag.find_first_not_of(' ');
        request.bAdd = start != std::string::npos && flag[start] == '1';
    }
    return request;
}

DWORD steps::UpdateDriversIni(StepContext& context)
{
    SetupLog& log = context.Log();
    HKEY raw = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kDriversIniRequestsKey, 0, KEY_ALL_ACCESS, &raw) != ERROR_SUCCESS)
        return 0;
    UniqueRegKey key(raw);
    // The rollback may run after this step: the editor, with its backup, lives as long as it.
    auto editor = std::make_shared<SysIniEditor>();
    bool backedUp = false;
    RequestValue value;
    for (DWORD index = 0; ReadRequest(key.get(), index, value, log); ++index) {
        if (!value.bUsable)
            continue;
        DriversIniRequest request = ParseDriversIniRequest(value.strData);
        log.Printf("szVxdPath = %s\nszDllPath = %s\n", value.strName.c_str(), request.strDllPath.c_str());
        editor->Configure(request.bAdd, request.strDllPath, value.strName);
        // After a failed backup the flag stays false, so nothing is edited for this request and
        // the next one tries the backup again.
        if (!backedUp) {
            if (!editor->Backup()) {
                log.Printf("ERROR : Cannot backup system.ini\n");
                continue;
            }
            backedUp = true;
            context.OnRollback(StepContext::UndoPhase::kAfterFiles, [editor](SetupLog& undoLog) {
                if (editor->Restore())
                    undoLog.Printf("Restored %s from %s\n", editor->IniPath().c_str(), editor->BackupPath().c_str());
                else
                    undoLog.Printf("Can't restore %s from %s (error %lu)\n", editor->IniPath().c_str(),
                                   editor->BackupPath().c_str(), static_cast<unsigned long>(GetLastError()));
            });
        }
        try {
            editor->Apply();
            log.Printf("Updating System.ini (%s)\n", value.strName.c_str());
            context.SetRestartNeeded(true);
        } catch (SysIniEditor::eError) {
            log.Printf("ERROR : Cannot update system.ini\n");
            // The backup dates from before the first edit, so this also takes back the edits of
            // earlier requests in this loop.
            editor->Restore();
        } catch (...) {
            editor->Restore();
        }
    }
    // The enumeration is over, so this handle is closed before the key itself is deleted.
    key.reset();
    DeleteRequests(log);
    return 0;
}
