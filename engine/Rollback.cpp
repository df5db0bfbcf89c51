#include "app/Messages.h"
#include "app/win/Handles.h"
#include "app/AnsiText.h"
#include "engine/FilePathsText.h"
#include "engine/FolderRemoval.h"
#include "engine/Installer.h"
#include "resources/resource.h"

#include <vector>

namespace {
bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

bool IsFolder(const std::string& path)
{
    DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// CopyFile, made for many backups in one folder: under Wine each lookup of a name that is not
// there reads the whole folder, and CopyFile looks the new name up twice and sets the attributes
// through the path again. Here the copy is created once, with normal attributes and the
// original's time of last change.
bool SaveCopy(const std::string& from, const std::string& to)
{
    UniqueFile source(CreateFileA(from.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!source)
        return false;
    UniqueFile copy(CreateFileA(to.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!copy && GetLastError() == ERROR_ACCESS_DENIED) {
        // An older read-only backup is overwritten as well.
        SetFileAttributesA(to.c_str(), FILE_ATTRIBUTE_NORMAL);
        copy.reset(CreateFileA(to.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    }
    if (!copy)
        return false;
    // An older backup may keep its attributes; a new file has none to clear.
    BY_HANDLE_FILE_INFORMATION info = {};
    const DWORD kNotNormal = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
    bool clearAttributes = !GetFileInformationByHandle(copy.get(), &info) || (info.dwFileAttributes & kNotNormal);
    std::vector<char> buffer(64 * 1024);
    bool ok = true;
    for (;;) {
        DWORD read = 0, written = 0;
        if (!ReadFile(source.get(), buffer.data(), static_cast<DWORD>(buffer.size()), &read, nullptr)) {
            ok = false;
            break;
        }
        if (read == 0)
            break;
        if (!WriteFile(copy.get(), buffer.data(), read, &written, nullptr) || written != read) {
            ok = false;
            break;
        }
    }
    FILETIME changed;
    if (ok && GetFileTime(source.get(), nullptr, nullptr, &changed))
        SetFileTime(copy.get(), nullptr, nullptr, &changed);
    DWORD error = GetLastError();
    copy.reset();
    if (clearAttributes)
        SetFileAttributesA(to.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (!ok) {
        DeleteFileA(to.c_str()); // no half backup
        SetLastError(error);
    }
    return ok;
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
    std::string key = ToLowerAnsi(file);
    if (m_pQueue && m_pQueue->touchedFiles.count(key))
        return true;
    std::string backup = file + ".backup";
    if (!SaveCopy(file, backup)) {
        m_log.Printf("Can't backup from %s to %s\n", file.c_str(), backup.c_str());
        return false;
    }
    m_log.Printf("\tBackup %s -> %s\n", file.c_str(), backup.c_str());
    m_backups.push_back(BackupEntry{file, backup}); // the copy was made with normal attributes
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
