/*
 * Copies the listed files aside and later moves the copies back over them. Save fills m_folders
 * and sets m_bPending; Restore clears both, so the destructor does nothing after a normal end. The
 * journal is told of each copy as it is made, and RestorePreservedCopy needs only one entry and a
 * log, not this object.
 */
#include "engine/PreservedFiles.h"

#include "engine/Installer.h"
#include "engine/SavedCopy.h"

const char* const PreservedFiles::kFileNames[] = {"trenza.ini"};
const char PreservedFiles::kSuffix[] = ".bckp";

PreservedFiles::PreservedFiles(Installer& installer) : m_installer(installer) {}

PreservedFiles::~PreservedFiles()
{
    // Restore writes through m_installer, so the installer and its log must still be alive here.
    if (m_bPending)
        Restore();
}

void PreservedFiles::Save(const std::string& destination, const std::vector<Component*>& components)
{
    SetupLog& log = m_installer.m_log;
    log.Write("Begin backup files...\n");
    SaveFolder(destination);
    for (const Component* component : components) {
        // Without a folder of its own the path would lead back to the destination, which is
        // already saved above.
        if (component->Folder().empty())
            continue;
        // A nested component's folder lies below every ancestor's: its full folder, once known.
        SaveFolder(component->FullFolder().empty() ? destination + "\\" + component->Folder() : component->FullFolder());
    }
    log.Write("End backup files.\n");
    // Set even when no file was found; Restore then writes only its log lines.
    m_bPending = true;
}

void PreservedFiles::SaveFolder(const std::string& folder)
{
    SetupLog& log = m_installer.m_log;
    log.Printf("\tin folder %s\n", folder.c_str());
    PreservedFolder saved{folder, {}};
    for (const char* name : kFileNames) {
        std::string file = folder + "\\" + name;
        if (!PathExists(file))
            continue;
        SetFileAttributesA(file.c_str(), FILE_ATTRIBUTE_NORMAL);
        SavedCopy copy;
        // The callbacks hold references to this pass's file, so naming must not outlive the pass.
        CopyNaming naming;
        naming.isTaken = [](const std::string& name) { return PathExists(name); };
        naming.claiming = [&](const std::string& name) { m_installer.m_journal.PreservedStarting(file, name); };
        naming.released = [&](const std::string& name) { m_installer.m_journal.CopyNameReleased(name); };
        DWORD error = SaveCopyNextTo(file, kSuffix, copy, naming);
        if (error == 0) {
            log.Printf("\t[+] %s -> %s\n", file.c_str(), copy.strCopy.c_str());
            m_installer.m_journal.PreservedMade(file, copy.strCopy);
            // Only a finished copy is listed. A file that could not be copied is logged and left
            // out of the restore, and the run goes on.
            saved.files.push_back(BackupEntry{file, copy.strCopy});
        } else {
            log.Printf("Can't backup from %s to %s\n", file.c_str(), (file + kSuffix).c_str());
        }
    }
    if (!saved.files.empty())
        m_folders.push_back(std::move(saved));
}

void RestorePreservedCopy(const BackupEntry& entry, SetupLog& log)
{
    const char* copy = entry.strBackup.c_str();
    const char* file = entry.strFile.c_str();
    // Must come before the deletion below: without a copy the current file would be lost with
    // nothing to replace it.
    if (!PathExists(entry.strBackup))
        return;
    SetFileAttributesA(copy, FILE_ATTRIBUTE_NORMAL);
    if (PathExists(entry.strFile)) {
        // DeleteFileA refuses a read-only file, and MoveFileA does not replace an existing one, so
        // the attributes and then the file must go first.
        SetFileAttributesA(file, FILE_ATTRIBUTE_NORMAL);
        DeleteFileA(file);
    }
    if (MoveFileA(copy, file))
        log.Printf("\t[+] %s -> %s\n", copy, file);
    else
        log.Printf("Can't restore from %s to %s\n", copy, file);
}

void PreservedFiles::Restore()
{
    SetupLog& log = m_installer.m_log;
    log.Write("Begin restore files...\n");
    for (const PreservedFolder& folder : m_folders) {
        log.Printf("\tin folder %s\n", folder.strFolder.c_str());
        for (const BackupEntry& entry : folder.files)
            RestorePreservedCopy(entry, log);
    }
    m_folders.clear();
    log.Write("End restore files.\n");
    m_bPending = false;
}
