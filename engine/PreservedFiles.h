#pragma once
#include "base/SetupLog.h"
#include "engine/BackupEntry.h"

#include <string>
#include <vector>

class Component;
class Installer;

// Configuration files that must come out of every run as they went in: saved next to
// themselves with ".bckp" before anything is queued and put back when the run ends.
class PreservedFiles {
public:
    static const char* const kFileNames[];
    static const char kSuffix[];

    explicit PreservedFiles(Installer& installer);
    // Puts the files back if the run left without doing so.
    ~PreservedFiles();
    PreservedFiles(const PreservedFiles&) = delete;
    PreservedFiles& operator=(const PreservedFiles&) = delete;

    // The destination folder, then the folder of every component that names one.
    void Save(const std::string& destination, const std::vector<Component*>& components);
    void Restore();

private:
    struct PreservedFolder {
        std::string strFolder;
        std::vector<BackupEntry> files;
    };

    void SaveFolder(const std::string& folder);

    Installer& m_installer;
    std::vector<PreservedFolder> m_folders;
    bool m_bPending = false;
};

// Puts one saved copy back over its file (when the copy is still there) and logs it; also what a
// killed run's recovery does with the copies it journalled.
void RestorePreservedCopy(const BackupEntry& entry, SetupLog& log);
