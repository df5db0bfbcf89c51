#pragma once
#include "base/Handles.h"
#include "engine/BackupEntry.h"
#include "engine/PendingRenames.h"

#include <string>
#include <vector>

std::string HexEncode(const std::string& bytes);
std::string HexDecode(const std::string& text);

// What a run is about to change, kept on disk so that a run killed in the middle (power loss,
// task manager) can be rolled back by the next start. Each record is written before the change
// it describes; a normal end deletes the file. One line a record, fields separated by tabs.
class RunJournal {
public:
    // "<Windows folder>\MorvalenSetup.<product>.journal"; empty when the folder is unknown.
    static std::string PathFor(const std::string& productName);
    // Every journal in the Windows folder.
    static std::vector<std::string> FindAll();

    RunJournal() = default;
    ~RunJournal();
    RunJournal(const RunJournal&) = delete;
    RunJournal& operator=(const RunJournal&) = delete;

    // Creates the journal; false (nothing written) when it cannot. The file stays open without
    // sharing for the whole run: a live run's journal can never be taken for a killed one's.
    bool Begin(const std::string& path, const std::string& description);
    bool IsOpen() const { return static_cast<bool>(m_hFile); }

    void FolderCreating(const std::string& folder) { Write({"folder", folder}); }
    void FileCreating(const std::string& file) { Write({"create", file}); }
    void BackupStarting(const std::string& file, const std::string& backup) { Write({"saving", file, backup}); }
    // The file is about to be renamed to its backup name: from then on the backup is the file.
    void BackupMoving(const BackupEntry& entry);
    void BackupMade(const BackupEntry& entry);
    // A claimed copy name (backup or preserved copy) that the copy did not get: someone else's file.
    void CopyNameReleased(const std::string& copy) { Write({"released", copy}); }
    void InUse(const std::string& file) { Write({"inuse", file}); }
    void PreservedStarting(const std::string& file, const std::string& copy) { Write({"preserving", file, copy}); }
    void PreservedMade(const std::string& file, const std::string& copy) { Write({"preserved", file, copy}); }
    void PendingBefore(const PendingRenames& pending);
    // A registry value as it was: a missing value or key is written as such.
    void RegistryKey(const std::string& root, const std::string& key, bool existed);
    void RegistryValue(const std::string& root, const std::string& key, const std::string& name, DWORD type,
                       const std::string& data);
    void RegistryValueMissing(const std::string& root, const std::string& key, const std::string& name)
    {
        Write({"novalue", root, key, HexEncode(name)});
    }
    // From here on the run's changes stand: a recovery only clears what the end left behind.
    void Committed() { Write({"commit"}); }

    // Closes and deletes the journal.
    void End();

private:
    void Write(const std::vector<std::string>& fields);

    UniqueFile m_hFile;
    std::string m_strPath;
};

// A journal read back: what the killed run changed, in the order it changed it.
struct JournalContents {
    std::string strDescription;
    bool bCommitted = false;
    std::vector<BackupEntry> backups;
    std::vector<BackupEntry> unfinishedBackups; // a copy may be half made: only deleted
    // Renames begun and not seen to end: one whose backup exists happened (a rename is whole).
    std::vector<BackupEntry> unfinishedMoves;
    std::vector<std::string> createdFiles;
    std::vector<std::string> createdFolders;
    std::vector<std::string> inUseFiles;
    std::vector<BackupEntry> preserved;
    std::vector<BackupEntry> unfinishedPreserved;
    PendingRenames pendingBefore;
    bool bPendingKnown = false;
    struct Key {
        std::string strRoot, strKey;
        bool bExisted = false;
    };
    struct Value {
        std::string strRoot, strKey, strName;
        DWORD dwType = REG_SZ;
        std::string strData;
        bool bExisted = true;
    };
    std::vector<Key> keys;
    std::vector<Value> values;
};

bool ParseJournal(const std::string& text, JournalContents& contents);
