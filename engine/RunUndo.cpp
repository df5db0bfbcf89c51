/*
 * Takes back what a run did on disk, in an order that matters: cancel what was scheduled for the
 * next start, delete created files, restore backups, remove folders. The paths found unchanged in
 * the first step are passed on to RestoreBackup, which then drops the backup instead of moving it.
 * Files held open are left to the next start where that can be scheduled. Failures are logged and
 * the rest of the plan goes on.
 */
#include "engine/RunUndo.h"

#include "base/AnsiText.h"
#include "engine/Installer.h"
#include "engine/SavedCopy.h"

#include <unordered_set>

namespace {

// Paths are compared by PendingPathKey throughout, so these keys match the ones RestoreBackup
// looks up later.
std::unordered_set<std::string> FilesOf(const UndoPlan& plan)
{
    std::unordered_set<std::string> files;
    for (const std::string& file : plan.createdFiles)
        files.insert(PendingPathKey(file));
    for (const BackupEntry& entry : plan.backups)
        files.insert(PendingPathKey(entry.strFile));
    for (const std::string& file : plan.inUseFiles)
        files.insert(PendingPathKey(file));
    return files;
}

void DeleteCreatedFile(const std::string& file, SetupLog& log)
{
    SetFileAttributesA(file.c_str(), FILE_ATTRIBUTE_NORMAL);
    // A file that is already gone counts as deleted: it is recorded before it is created, so it
    // may never have existed.
    if (DeleteFileA(file.c_str()) || !PathExists(file))
        return;
    DWORD error = GetLastError();
    // A null target asks for deletion at the next start. It is tried only for a file in use, the
    // kind of refusal a restart can end.
    if (IsDeletionRefusedInUse(error, file) && ScheduleRename(file, nullptr))
        log.Printf("Can't delete %s now (error %lu): it is deleted at the next restart\n", file.c_str(),
                   static_cast<unsigned long>(error));
    else
        log.Printf("Can't delete %s (error %lu)\n", file.c_str(), static_cast<unsigned long>(error));
}

// The file back in place, with the attributes it had before the run.
void PutBack(const BackupEntry& entry, SetupLog& log)
{
    // Attributes of 0 mean none were recorded, as when a journal line lacks the field, and the
    // file becomes a normal one.
    SetFileAttributesA(entry.strFile.c_str(), entry.dwAttributes ? entry.dwAttributes : FILE_ATTRIBUTE_NORMAL);
    log.Printf("\t[+] %s -> %s\n", entry.strBackup.c_str(), entry.strFile.c_str());
}

void RestoreBackup(const BackupEntry& entry, const std::unordered_set<std::string>& unchanged, SetupLog& log)
{
    const char* backup = entry.strBackup.c_str();
    const char* file = entry.strFile.c_str();
    // Without the backup there is nothing to put back, so the present file must not be deleted.
    if (!PathExists(entry.strBackup))
        return;
    if (unchanged.count(PendingPathKey(entry.strFile))) {
        // The run never replaced it: its change was to happen at the next start.
        DeleteFileA(backup);
        log.Printf("\t%s was not replaced: deleted %s\n", file, backup);
        return;
    }
    // Takes a read-only mark off the backup, which would otherwise hinder deleting or moving it;
    // PutBack sets the original attributes at the end.
    SetFileAttributesA(backup, FILE_ATTRIBUTE_NORMAL);
    if (PathExists(entry.strFile)) {
        SetFileAttributesA(file, FILE_ATTRIBUTE_NORMAL);
        if (!DeleteFileA(file)) {
            DWORD error = GetLastError();
            // After another error the file is still there, so the plain move below fails too and
            // is logged, with the backup kept.
            if (error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION) {
                // Held open now: a replacing move may still work, else the next start puts it back
                // from the backup, which is kept for that.
                if (!MoveFileExA(backup, file, MOVEFILE_REPLACE_EXISTING)) {
                    if (ScheduleRename(entry.strBackup, file))
                        log.Printf("Can't restore from %s to %s now: it is put back at the next restart\n", backup,
                                   file);
                    else
                        log.Printf("Can't restore from %s to %s\n", backup, file);
                    // The backup must stay on disk here: the scheduled move needs it, and without
                    // one it is the only copy of the old file.
                    return;
                }
                PutBack(entry, log);
                return;
            }
        }
    }
    // MoveFileA does not replace an existing file, which is why the present one had to be deleted
    // first.
    if (MoveFileA(backup, file))
        PutBack(entry, log);
    else
        log.Printf("Can't restore from %s to %s\n", backup, file);
}
} // namespace

void RemoveCreatedFolders(const std::vector<std::string>& folders, SetupLog& log)
{
    // Backwards, because a folder can go only when it is empty: with C:\App and C:\App\Bin listed
    // in that order, Bin is removed first.
    for (auto it = folders.rbegin(); it != folders.rend(); ++it) {
        // Fails on a folder that still holds something, which protects files the run did not
        // create; that is expected and not logged.
        if (RemoveDirectoryA(it->c_str()))
            log.Printf("\tremoved the folder %s\n", it->c_str());
    }
}

void UndoRunChanges(const UndoPlan& plan, SetupLog& log)
{
    std::unordered_set<std::string> unchanged;
    if (plan.pPendingBefore) {
        std::vector<std::string> lines;
        unchanged = CancelPendingRenames(*plan.pPendingBefore, FilesOf(plan), &lines);
        for (const std::string& line : lines)
            log.Printf("\tcancelled at the next restart: %s\n", line.c_str());
    }
    // Files in use were left as they were, so their backups are not needed even when the earlier
    // operations are unknown and nothing was cancelled.
    for (const std::string& file : plan.inUseFiles)
        unchanged.insert(PendingPathKey(file));

    for (const std::string& file : plan.createdFiles)
        DeleteCreatedFile(file, log);

    log.Write("\tstart restoring backup files\n");
    for (const BackupEntry& entry : plan.backups)
        RestoreBackup(entry, unchanged, log);
    log.Write("\tend restoring backup files\n");

    // Last, since the created files must be out of the folders before these can be removed.
    RemoveCreatedFolders(plan.createdFolders, log);
}
