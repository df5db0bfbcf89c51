/*
 * Goes through the journals left in the Windows folder and takes each killed run back. A journal
 * is read whole, parsed into lists and handed to Recover, which undoes files and folders through
 * UndoRunChanges and then the registry, or for a committed run deletes just the backups. A journal
 * that can't be opened is logged and skipped, and the others are still handled. The journal file
 * itself goes last.
 */
#include "engine/RunRecovery.h"

#include "base/Handles.h"
#include "engine/Installer.h"
#include "engine/PreservedFiles.h"
#include "engine/RegistryUndo.h"
#include "engine/RunJournal.h"
#include "engine/RunUndo.h"

#include <string>
#include <vector>

namespace {

// The whole journal; false when a running setup holds it (it is not a killed run's).
bool ReadJournal(const std::string& path, std::string& text, DWORD& error)
{
    // Asking for the file without sharing fails as long as a live run has it open for writing;
    // RecoverUnfinishedRuns tells that case by the sharing violation.
    UniqueFile file(CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
        error = GetLastError();
        return false;
    }
    char buffer[64 * 1024];
    DWORD read = 0;
    while (ReadFile(file.get(), buffer, sizeof buffer, &read, nullptr) && read > 0)
        text.append(buffer, read);
    return true;
}

void DeleteLeftover(const std::string& path, SetupLog& log)
{
    // Nothing to report: a copy's name is recorded before the copy exists, so the run may have
    // died before creating it.
    if (!PathExists(path))
        return;
    // DeleteFileA refuses a read-only file, and a backup made by renaming keeps the attributes of
    // the original.
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (DeleteFileA(path.c_str()))
        log.Printf("\tdeleted %s\n", path.c_str());
    else
        log.Printf("Can't delete %s (error %lu)\n", path.c_str(), static_cast<unsigned long>(GetLastError()));
}

void Recover(const std::string& path, const JournalContents& journal, SetupLog& log)
{
    // Half-made copies describe nothing that was changed.
    for (const BackupEntry& entry : journal.unfinishedBackups)
        DeleteLeftover(entry.strBackup, log);
    for (const BackupEntry& entry : journal.unfinishedPreserved)
        DeleteLeftover(entry.strBackup, log);

    // A rename that was under way when the run died either happened, and the backup is the file
    // itself, or did not, and the file is where it was.
    std::vector<BackupEntry> backups = journal.backups;
    // With "moving", a.dll, a.dll.backup and 33 in the journal, an existing a.dll.backup is
    // treated as a finished backup with attributes 33. If it does not exist, a.dll is left alone.
    for (const BackupEntry& entry : journal.unfinishedMoves)
        if (PathExists(entry.strBackup))
            backups.push_back(entry);

    // The changes of a committed run stand, so putting its backups back would undo a finished
    // installation.
    if (journal.bCommitted) {
        log.Write("\tthe run had finished its changes: only its backups are left to delete\n");
        for (const BackupEntry& entry : backups)
            DeleteLeftover(entry.strBackup, log);
    } else {
        UndoPlan plan;
        plan.backups = backups;
        plan.createdFiles = journal.createdFiles;
        plan.createdFolders = journal.createdFolders;
        plan.inUseFiles = journal.inUseFiles;
        // Null means the earlier operations are unknown, and UndoRunChanges then cancels nothing.
        // The pointer goes into the journal, which must outlive the plan.
        plan.pPendingBefore = journal.bPendingKnown ? &journal.pendingBefore : nullptr;
        UndoRunChanges(plan, log);
        std::vector<std::string> lines;
        RestoreJournalledRegistry(journal, lines);
        for (const std::string& line : lines)
            log.Printf("\t%s\n", line.c_str());
    }
    for (const BackupEntry& entry : journal.preserved)
        RestorePreservedCopy(entry, log);

    // Deleted only after all the steps above: if recovery itself is killed, the journal is still
    // there and the next start goes through it again.
    if (!DeleteFileA(path.c_str()))
        log.Printf("Can't delete the journal %s (error %lu)\n", path.c_str(), static_cast<unsigned long>(GetLastError()));
}
} // namespace

void RecoverUnfinishedRuns(SetupLog& log)
{
    // The list is complete before the loop starts, so deleting journals on the way does not
    // disturb the search.
    for (const std::string& path : RunJournal::FindAll()) {
        std::string text;
        DWORD error = 0;
        if (!ReadJournal(path, text, error)) {
            if (error == ERROR_SHARING_VIOLATION)
                log.Printf("The run journal %s belongs to a running setup\n", path.c_str());
            else
                log.Printf("Can't read the run journal %s (error %lu)\n", path.c_str(), static_cast<unsigned long>(error));
            continue;
        }
        // New for each journal, because ParseJournal appends and one run's files would otherwise
        // be undone with another's.
        JournalContents journal;
        ParseJournal(text, journal);
        log.Printf("Rolling back the unfinished run recorded in \"%s\" (%s)\n", path.c_str(),
                   journal.strDescription.c_str());
        LogIndent indent(log);
        Recover(path, journal, log);
        log.Write("The unfinished run is rolled back\n");
    }
}
