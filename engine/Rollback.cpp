#include "base/Messages.h"
#include "base/Prompt.h"
#include "base/AnsiText.h"
#include "base/FolderRemoval.h"
#include "engine/BackupWay.h"
#include "engine/Installer.h"
#include "engine/RunUndo.h"
#include "engine/SavedCopy.h"
#include "resources/resource.h"

namespace {
bool IsFolder(const std::string& path)
{
    DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

} // namespace

DWORD Installer::BackupFile(const std::string& file)
{
    // Only the first save keeps the file as it was before the run; a file the run created
    // needs none, since a rollback deletes it.
    if (m_pQueue && m_pQueue->existingFiles.IsTouched(file))
        return 0;
    SavedCopy saved;
    CopyNaming naming;
    // The commit knows its folders' listings: no look-up of a name that is not there.
    naming.isTaken = [&](const std::string& copy) {
        return m_pQueue ? m_pQueue->existingFiles.Exists(copy)
                        : GetFileAttributesA(copy.c_str()) != INVALID_FILE_ATTRIBUTES;
    };
    naming.claiming = [&](const std::string& copy) { m_journal.BackupStarting(file, copy); };
    naming.released = [&](const std::string& copy) { m_journal.CopyNameReleased(copy); };
    DWORD error = SaveCopyNextTo(file, ".backup", saved, naming);
    if (error) {
        // A file that is not there needs no backup, and its failure is no news.
        if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND)
            m_log.Printf("Can't backup from %s to %s\n", file.c_str(),
                         (saved.strCopy.empty() ? file + ".backup" : saved.strCopy).c_str());
        return error;
    }
    m_log.Printf("\tBackup %s -> %s\n", file.c_str(), saved.strCopy.c_str());
    BackupEntry entry{file, saved.strCopy, saved.dwAttributes};
    m_journal.BackupMade(entry);
    m_backups.push_back(entry);
    if (m_pQueue) {
        m_pQueue->existingFiles.MarkTouched(file);
        m_pQueue->existingFiles.Add(saved.strCopy);
    }
    return 0;
}

DWORD Installer::BackupCopyTarget(const std::string& target)
{
    if (!m_pQueue)
        return BackupFile(target);
    FileQueueRecord& queue = *m_pQueue;
    if (queue.existingFiles.IsTouched(target))
        return 0;
    DWORD attributes = queue.existingFiles.Attributes(target);
    if (ChooseBackupWay(queue.systemFiles.Contains(target), attributes, [&] { return BeginsLikeProgram(target); }) ==
        BackupWay::kCopy)
        return BackupFile(target);

    SavedCopy saved;
    saved.dwAttributes = attributes;
    CopyNaming naming;
    naming.isTaken = [&](const std::string& copy) { return queue.existingFiles.Exists(copy); };
    // Journalled before the rename: a run killed right after it still finds the file.
    naming.claiming = [&](const std::string& copy) { m_journal.BackupMoving(BackupEntry{target, copy, attributes}); };
    naming.released = [&](const std::string& copy) { m_journal.CopyNameReleased(copy); };
    if (MoveAsideNextTo(target, ".backup", saved, naming))
        return BackupFile(target); // held, or a file system that cannot rename: copied as ever

    m_log.Printf("\tBackup %s -> %s\n", target.c_str(), saved.strCopy.c_str());
    BackupEntry entry{target, saved.strCopy, attributes};
    m_journal.BackupMade(entry);
    m_backups.push_back(entry);
    queue.existingFiles.MarkTouched(target);
    queue.existingFiles.Add(saved.strCopy);
    queue.movedAside = entry;
    queue.bMovedAside = true;
    return 0;
}

void Installer::SettleMovedTarget(CopyOutcome outcome)
{
    if (!m_pQueue || !m_pQueue->bMovedAside)
        return;
    FileQueueRecord& queue = *m_pQueue;
    queue.bMovedAside = false;
    const BackupEntry& entry = queue.movedAside;
    if (outcome == CopyOutcome::kCopied || (outcome == CopyOutcome::kUnknown && PathExists(entry.strFile)))
        return;
    // What a copied backup would have left: the file as it was, and its backup beside it.
    if (!CopyFileA(entry.strBackup.c_str(), entry.strFile.c_str(), FALSE))
        m_log.Printf("Can't restore from %s to %s (error %lu)\n", entry.strBackup.c_str(), entry.strFile.c_str(),
                     static_cast<unsigned long>(GetLastError()));
}

void Installer::NoteCreatedFile(const std::string& file)
{
    if (m_pQueue) {
        if (!m_pQueue->existingFiles.MarkTouched(file))
            return; // recorded once, even when the platform starts the same copy again
        m_pQueue->existingFiles.Add(file);
    }
    m_journal.FileCreating(file);
    if (m_pQueue)
        m_pQueue->createdFiles.push_back(file);
}

void Installer::NoteFoldersOf(const std::string& path)
{
    std::vector<std::string> missing;
    for (std::string folder = path; folder.find('\\') != std::string::npos && folder.size() > 3;
         folder = FolderOfPath(folder)) {
        if (!m_changes.knownFolders.insert(ToLowerAnsi(folder)).second)
            break;
        if (GetFileAttributesA(folder.c_str()) != INVALID_FILE_ATTRIBUTES)
            break;
        missing.push_back(folder);
    }
    // Outermost first, as they will be made.
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        m_journal.FolderCreating(*it);
        m_changes.createdFolders.push_back(*it);
    }
}

void Installer::NoteInUseFile(const std::string& file)
{
    m_journal.InUse(file);
    m_changes.inUseFiles.push_back(file);
}

void Installer::DismissInstallation(bool success)
{
    if (success) {
        m_log.Write("\tstart deleting backup files\n");
        for (const BackupEntry& entry : m_backups) {
            if (DeleteFileA(entry.strBackup.c_str()))
                m_log.Printf("\tdeleted [+] %s\n", entry.strBackup.c_str());
            else
                m_log.Printf("Can't delete %s\n", entry.strBackup.c_str());
        }
        m_log.Write("\tend deleting backup files\n");
        CloseQueue();
        return;
    }

    AskRun(LoadResourceString(IDS_INSTALLATION_ERROR), MB_OK, 0, 0, IDS_INSTALLATION_ERROR);

    // Everything the run did is undone first: what is left afterwards is not the run's.
    UndoPlan plan;
    plan.backups = m_backups;
    if (m_pQueue)
        plan.createdFiles = m_pQueue->createdFiles;
    plan.createdFolders = m_changes.createdFolders;
    plan.inUseFiles = m_changes.inUseFiles;
    plan.pPendingBefore = m_changes.bPendingKnown ? &m_changes.pendingBefore : nullptr;
    UndoRunChanges(plan, m_log);
    m_backups.clear();

    // A first installation may leave files of the user's in its folder; an installed product's
    // folder holds the product itself, which no answer may delete.
    if (!m_bMaintenance && !m_bProductFound) {
        FolderExclusions keep({RunningProgramPath(), m_log.FileName()});
        if (IsFolder(m_strDestinationPath) && !IsFolderEmpty(m_strDestinationPath, keep) &&
            AskRun(LoadResourceString(IDS_USER_FILES_LEFT), MB_YESNO, 0, IDNO, IDS_USER_FILES_LEFT) == IDYES &&
            AskRun(FormatResourceString(IDS_FOLDER_WILL_BE_DELETED, m_strDestinationPath.c_str()), MB_YESNO, 0, IDNO,
                   IDS_FOLDER_WILL_BE_DELETED) == IDYES) {
            unsigned flags = m_bDestinationCreated ? kRemoveAll : kRemoveAll & ~kRemoveSelf;
            if (!RemoveFolderTree(m_strDestinationPath, flags, keep)) {
                m_log.Printf("Can't remove the folder %s\n", m_strDestinationPath.c_str());
                AskRun(LoadResourceString(IDS_CANNOT_REMOVE_ALL_FILES), MB_OK, 0, 0, IDS_CANNOT_REMOVE_ALL_FILES);
            }
            // The folders above it that the run made are empty now too.
            RemoveCreatedFolders(m_changes.createdFolders, m_log);
        }
    }

    CloseQueue();
    for (Component* component : m_components)
        component->CloseScript();
}
