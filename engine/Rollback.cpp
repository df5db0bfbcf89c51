#include "app/Messages.h"
#include "engine/FilePathsText.h"
#include "engine/FolderRemoval.h"
#include "engine/Installer.h"
#include "resources/resource.h"

namespace {
bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

bool IsFolder(const std::string& path)
{
    DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}


std::string RunningProgram()
{
    char path[MAX_PATH] = "";
    DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    return n && n < MAX_PATH ? std::string(path, n) : std::string();
}
} // namespace

bool Installer::BackupFile(const std::string& file)
{
    // Only the first save keeps the file as it was before the run; a file the run created
    // needs none, since a rollback deletes it.
    std::string key = LowerCasePath(file);
    if (m_pQueue && m_pQueue->touchedFiles.count(key))
        return true;
    std::string backup = file + ".backup";
    if (!CopyFileA(file.c_str(), backup.c_str(), FALSE)) {
        m_log.Printf("Can't backup from %s to %s\n", file.c_str(), backup.c_str());
        return false;
    }
    m_log.Printf("\tBackup %s -> %s\n", file.c_str(), backup.c_str());
    m_backups.push_back(BackupEntry{file, backup});
    SetFileAttributesA(backup.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (m_pQueue)
        m_pQueue->touchedFiles.insert(key);
    return true;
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

    SetupMessageBox(m_hWnd, LoadResourceString(IDS_INSTALLATION_ERROR), MB_OK);

    if (m_pQueue) {
        for (const std::string& file : m_pQueue->createdFiles)
            DeleteFileA(file.c_str());
    }

    if (!m_bMaintenance) {
        DeleteFileA((m_strDestinationPath + "\\Setup.exe").c_str());
        for (Component* component : m_components)
            DeleteFileA((m_strDestinationPath + "\\" + component->FileName()).c_str());
        FolderExclusions keep({RunningProgram(), m_log.FileName()});
        // A folder that is not there holds nothing to ask about.
        if (IsFolder(m_strDestinationPath) && !IsFolderEmpty(m_strDestinationPath, keep) &&
            SetupMessageBox(m_hWnd, LoadResourceString(IDS_USER_FILES_LEFT), MB_YESNO | MB_DEFBUTTON2) == IDYES &&
            SetupMessageBox(m_hWnd, FormatResourceString(IDS_FOLDER_WILL_BE_DELETED, m_strDestinationPath.c_str()),
                            MB_YESNO | MB_DEFBUTTON2) == IDYES) {
            unsigned flags = m_bDestinationCreated ? kRemoveAll : kRemoveAll & ~kRemoveSelf;
            if (!RemoveFolderTree(m_strDestinationPath, flags, keep)) {
                m_log.Printf("Can't remove the folder %s\n", m_strDestinationPath.c_str());
                SetupMessageBox(m_hWnd, LoadResourceString(IDS_CANNOT_REMOVE_ALL_FILES), MB_OK);
            }
        }
    }

    m_log.Write("\tstart restoring backup files\n");
    for (const BackupEntry& entry : m_backups) {
        const char* backup = entry.strBackup.c_str();
        const char* file = entry.strFile.c_str();
        if (!Exists(entry.strBackup))
            continue;
        SetFileAttributesA(backup, FILE_ATTRIBUTE_NORMAL);
        if (Exists(entry.strFile)) {
            SetFileAttributesA(file, FILE_ATTRIBUTE_NORMAL);
            if (!DeleteFileA(file)) {
                DWORD error = GetLastError();
                if (error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION) {
                    // In use: the new file stays.
                    m_log.Printf("Can't restore from %s to %s\nDeleting %s\n", backup, file, backup);
                    DeleteFileA(backup);
                    continue;
                }
            }
        }
        if (MoveFileA(backup, file))
            m_log.Printf("\t[+] %s -> %s\n", backup, file);
        else
            m_log.Printf("Can't restore from %s to %s\n", backup, file);
    }
    m_log.Write("\tend restoring backup files\n");
    m_backups.clear();

    CloseQueue();
    for (Component* component : m_components)
        component->CloseScript();
}
