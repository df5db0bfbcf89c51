/*
 * Maintains the product's entry under the Windows Uninstall key, along with a small instructions
 * file in the product folder that the quiet uninstall command points to. WriteUninstallEntry
 * journals the old registry tree, then either deletes the entry, when everything is being removed,
 * or gathers names, version and folder size, has MakeUninstallEntry turn them into values and
 * writes those. The instructions file counts as setup's own only if its contents match the
 * built-in text exactly, and this decides whether it is reused, left alone or queued for deletion.
 * Problems are logged, but the steps still return 0.
 */
#include "integration/UninstallEntry.h"

#include "base/AnsiText.h"
#include "base/Handles.h"
#include "base/Registry.h"
#include "base/SetupLog.h"
#include "engine/Installer.h"
#include "engine/RegistryUndo.h"
#include "engine/StepContext.h"

#include <unordered_set>
#include <vector>

const char kUninstallKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
const char kUninstallInstructionsName[] = "Uninstall.ini";
// This text is also the test of ownership: FileHolds compares it byte for byte. After any change
// to it, files written with the former text are no longer recognised, so they are neither reused
// nor deleted.
const char kUninstallInstructionsText[] =
    "; Removes the whole product (the quiet uninstall command of Programs and Features).\r\n"
    "[Version]\r\n"
    "Signature=\"$Windows NT$\"\r\n"
    "\r\n"
    "[Install]\r\n"
    "SetupType=64\r\n";

// Writing and removal both find the entry through this name, so the two must be given the same
// company and internal names. "Co" and "App" give a key ending in "\Uninstall\Co-App".
std::string UninstallKeyFor(const std::string& companyName, const std::string& internalProductName)
{
    return std::string(kUninstallKey) + "\\" + companyName + "-" + internalProductName;
}

std::string UninstallDisplayName(const std::string& productName, const std::string& setupTitle,
                                 const std::string& keyName)
{
    if (!productName.empty())
        return productName;
    if (!setupTitle.empty())
        return setupTitle;
    // The last resort is never empty, because the key name contains at least the hyphen.
    return keyName;
}

// Rounds up, so 1 byte gives 1 and 1025 bytes give 2, and caps the result at what a registry DWORD
// can hold.
DWORD SizeInKibibytes(ULONGLONG bytes)
{
    ULONGLONG kib = (bytes + 1023) / 1024;
    return kib > MAXDWORD ? MAXDWORD : static_cast<DWORD>(kib);
}

// Only builds strings and touches neither registry nor disk. The program path is quoted in the
// commands because the destination may contain spaces; the icon value is the bare path.
UninstallEntry MakeUninstallEntry(const UninstallEntryInput& input)
{
    UninstallEntry entry;
    std::string keyName = input.strCompanyName + "-" + input.strInternalProductName;
    entry.strKey = UninstallKeyFor(input.strCompanyName, input.strInternalProductName);
    entry.strDisplayName = UninstallDisplayName(input.strProductName, input.strSetupTitle, keyName);
    entry.strDisplayVersion = input.strVersion;
    entry.strPublisher = input.strCompanyName;
    entry.strInstallLocation = input.strDestination;
    std::string program = input.strDestination + "\\Setup.exe";
    std::string instructions = input.strDestination + "\\" + kUninstallInstructionsName;
    entry.strDisplayIcon = program;
    entry.strUninstallString = "\"" + program + "\"";
    // -r: the deploying tool decides when the machine restarts (the exit code says it must).
    entry.strQuietUninstallString = "\"" + program + "\" -a \"" + instructions + "\" -q -r";
    entry.dwEstimatedSize = SizeInKibibytes(input.nBytes);
    return entry;
}

namespace {

// The product's files: the run's own backups (gone at its end) and the setup log (which grows
// with every run and is no part of the product) are left out.
ULONGLONG FolderBytes(const std::string& folder, const std::unordered_set<std::string>& skipped)
{
    ULONGLONG total = 0;
    WIN32_FIND_DATAA found;
    UniqueFindHandle find(FindFirstFileA((folder + "\\*").c_str(), &found));
    if (!find)
        return 0;
    do {
        std::string name = found.cFileName;
        // Following these two entries would make the recursion run in circles.
        if (name == "." || name == "..")
            continue;
        std::string path = folder + "\\" + name;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            total += FolderBytes(path, skipped);
        else if (!skipped.count(ToLowerAnsi(path)))
            total += (static_cast<ULONGLONG>(found.nFileSizeHigh) << 32) | found.nFileSizeLow;
    } while (FindNextFileA(find.get(), &found));
    return total;
}

bool SetString(HKEY key, const char* name, const std::string& value, SetupLog& log)
{
    LONG result = RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                                 static_cast<DWORD>(value.size() + 1));
    if (result != ERROR_SUCCESS)
        log.Printf("Can't set the uninstall value %s, error %ld\n", name, static_cast<long>(result));
    return result == ERROR_SUCCESS;
}

// An entry that can't be opened, for instance because there is none, is passed over without a log
// line.
void DeleteEntry(const std::string& key, SetupLog& log)
{
    UniqueRegKey entry;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ | KEY_WRITE | DELETE, entry.put()) != ERROR_SUCCESS)
        return;
    // RegDeleteKeyA refuses a key that still has subkeys on NT, so they go first.
    bool cleared = DeleteRegistrySubkeys(entry.get());
    entry.reset();
    // When clearing failed, the error code only stands for "not done"; the log line shows no
    // number.
    LONG result = cleared ? RegDeleteKeyA(HKEY_LOCAL_MACHINE, key.c_str()) : ERROR_ACCESS_DENIED;
    log.Printf("Removing the uninstall entry \"%s\": %s\n", key.c_str(), result == ERROR_SUCCESS ? "done" : "FAILED");
}

std::string RecordedVersion(const std::string& productKey)
{
    UniqueRegKey key;
    std::string version;
    // A missing key or value gives an empty version, which makes the caller remove DisplayVersion
    // rather than write a blank one.
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, productKey.c_str(), 0, KEY_READ, key.put()) != ERROR_SUCCESS ||
        !ReadRegistryString(key.get(), "ProductVersion", MAX_PATH, version))
        version.clear();
    return version;
}

bool FileHolds(const std::string& path, const std::string& text)
{
    UniqueFile file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!file)
        return false;
    // One byte more than the text is requested so that a longer file shows itself: against a
    // 10-byte text, a 12-byte file yields 11 bytes and fails the comparison.
    std::vector<char> data(text.size() + 1);
    DWORD read = 0;
    if (!ReadFile(file.get(), data.data(), static_cast<DWORD>(data.size()), &read, nullptr))
        return false;
    return std::string(data.data(), read) == text;
}

// True when the product folder holds the quiet uninstall's instructions afterwards. A file of that
// name with other contents is someone else's (the product's own, an administrator's): it stays.
bool WriteInstructions(StepContext& context)
{
    SetupLog& log = context.Log();
    std::string path = context.DestinationPath() + "\\" + kUninstallInstructionsName;
    const std::string text = kUninstallInstructionsText;
    if (FileHolds(path, text))
        return true;
    if (GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES) {
        log.Printf(
            "\"%s\" is not the quiet uninstall's own: left as it is, the entry gets no quiet uninstall command\n",
            path.c_str());
        return false;
    }
    // Reached only when nothing of this name was found, so a file that was there before is never
    // noted as created by this run.
    context.NoteCreatedFile(path);
    // CREATE_NEW fails if a file has appeared since the check above, and "created" then keeps the
    // cleanup below from deleting it.
    UniqueFile file(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    const bool created = static_cast<bool>(file);
    DWORD written = 0;
    bool ok = created && WriteFile(file.get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
              written == text.size();
    // The close stands before "ok" so that it runs even after a failed write, and its own failure
    // counts as well.
    ok = CloseWrittenFile(file) && ok;
    if (!ok) {
        log.Printf("Can't write \"%s\", error %lu\n", path.c_str(), static_cast<unsigned long>(GetLastError()));
        if (created)
            DeleteFileA(path.c_str()); // a half-written file would only be taken for someone else's
    }
    return ok;
}

} // namespace

namespace steps {

DWORD WriteUninstallEntry(StepContext& context)
{
    Installer& record = context.Record();
    SetupLog& log = context.Log();
    UninstallEntryInput input;
    input.strCompanyName = record.m_strCompanyName;
    input.strInternalProductName = record.m_strInternalProductName;
    input.strProductName = record.m_strProductName;
    input.strSetupTitle = record.m_strSetupTitle;
    input.strDestination = context.DestinationPath();
    const std::string key = UninstallKeyFor(input.strCompanyName, input.strInternalProductName);

    // This must come before either branch, while the key still holds what the run found there.
    JournalRegistryTree(context.Journal(), "HKLM", key);
    if (context.SetupType() == kSetupRemoveAll) {
        DeleteEntry(key, log);
        return 0;
    }
    // Done before the folder is measured, so that a newly written instructions file is part of the
    // size.
    const bool quiet = WriteInstructions(context);
    input.strVersion = RecordedVersion(record.m_strProductKey);
    // Lowered like the paths FolderBytes looks up; an entry with capitals would never match.
    std::unordered_set<std::string> skipped = {ToLowerAnsi(input.strDestination + "\\Setup.log")};
    for (const BackupEntry& backup : record.m_backups)
        skipped.insert(ToLowerAnsi(backup.strBackup));
    input.nBytes = FolderBytes(input.strDestination, skipped);
    UninstallEntry entry = MakeUninstallEntry(input);

    UniqueRegKey opened;
    // An existing key is opened with its old values still in place, which is why values that no
    // longer apply are deleted one by one below.
    LONG result = RegCreateKeyExA(HKEY_LOCAL_MACHINE, entry.strKey.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                  KEY_ALL_ACCESS, nullptr, opened.put(), nullptr);
    if (result != ERROR_SUCCESS) {
        log.Printf("Can't create the uninstall entry \"%s\", error %ld\n", entry.strKey.c_str(),
                   static_cast<long>(result));
        return 0;
    }
    bool ok = SetString(opened.get(), "DisplayName", entry.strDisplayName, log);
    // A value an earlier run wrote but this one has not goes: the entry says what is true now.
    if (entry.strDisplayVersion.empty())
        RegDeleteValueA(opened.get(), "DisplayVersion");
    else
        ok = SetString(opened.get(), "DisplayVersion", entry.strDisplayVersion, log) && ok;
    if (entry.strPublisher.empty())
        RegDeleteValueA(opened.get(), "Publisher");
    else
        ok = SetString(opened.get(), "Publisher", entry.strPublisher, log) && ok;
    // SetString stands before "&& ok" here and in the lines around it, so one failed value does
    // not stop the others from being tried.
    ok = SetString(opened.get(), "InstallLocation", entry.strInstallLocation, log) && ok;
    ok = SetString(opened.get(), "DisplayIcon", entry.strDisplayIcon, log) && ok;
    ok = SetString(opened.get(), "UninstallString", entry.strUninstallString, log) && ok;
    // The command is offered only when its instructions file is known to be in place; otherwise
    // one left by an earlier run is removed.
    if (quiet)
        ok = SetString(opened.get(), "QuietUninstallString", entry.strQuietUninstallString, log) && ok;
    else
        RegDeleteValueA(opened.get(), "QuietUninstallString");
    DWORD size = entry.dwEstimatedSize;
    ok = RegSetValueExA(opened.get(), "EstimatedSize", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&size),
                        sizeof size) == ERROR_SUCCESS &&
         ok;
    log.Printf("Uninstall entry \"%s\": %s\n", entry.strKey.c_str(), ok ? "written" : "INCOMPLETE");
    return 0;
}

// Only queues the deletion; the file goes when the queue is committed. The contents are checked
// now, not at that later time.
DWORD QueueUninstallInstructionsDeletion(StepContext& context)
{
    // Only setup's own: none at all (an older run's product) is nothing to delete, and a file of
    // that name with other contents is someone else's.
    std::string path = context.DestinationPath() + "\\" + kUninstallInstructionsName;
    if (FileHolds(path, kUninstallInstructionsText))
        SetupQueueDeleteA(context.Queue(), context.DestinationPath().c_str(), kUninstallInstructionsName);
    return 0;
}

} // namespace steps
