#pragma once
#include "base/OsVersion.h"
#include "base/Paths.h"
#include "base/Registry.h"
#include "base/SetupLog.h"
#include "base/TempFolder.h"
#include "components/Component.h"
#include "components/DiskSpaceList.h"
#include "components/ShellLinkGroup.h"
#include "engine/BackupEntry.h"
#include "engine/FileQueueRecord.h"
#include "engine/InstallStep.h"
#include "engine/PendingRenames.h"
#include "engine/RunJournal.h"
#include "script/ExternalProgram.h"

#include <windows.h>
#include <setupapi.h>

#include <memory>
#include <unordered_set>
#include <string>
#include <vector>

// The state of one run: the product read from "setup.inf" (it is the root component of the
// tree), where it goes, what is wanted, how the run was started, and the setup log.
class Installer : public Component, public ComponentRoot {
public:
    static const char kProductsKey[];

    // `version` is the one place the Windows version comes from; tests pass their own.
    explicit Installer(const OsVersion& version = OsVersion::Query());
    ~Installer() override;

    bool LoadSettings() override;

    // Component list bookkeeping (each component registers itself).
    void AttachComponent(Component* component) override;
    void DetachComponent(Component* component) override;
    const std::vector<Component*>& Components() const { return m_components; }

    // --- what the components see of their root (ComponentRoot) ---
    std::string FindScript(const char* fileName) const override;
    void AddLinkGroup(const ShellLinkGroup& group) override { m_linkGroups.push_back(group); }
    SetupLog& Log() override { return m_log; }
    const std::string& SourcePath() const override { return m_strSourcePath; }
    const std::string& WorkFolderPath() const override { return m_workFolder.Path(); }
    DiskSpaceList* DiskSpace() override { return m_pDiskSpaceList.get(); }

    void SetDestinationPath(const std::string& path);
    const std::string& DestinationPath() const { return m_strDestinationPath; }

    // Detects an installed product from the product key and "Setup.ini".
    void DetectInstalledProduct();

    // Start-up checks that walk the components.
    bool CheckMutexAll();
    bool CheckLockedFilesAll();
    bool IsRebootProhibited();

    // The one sequence that changes the machine: the rows of `steps` in order; its result is
    // the run's code.
    DWORD RunInstallation(const InstallSteps& steps);
    // The product's whole sequence, whose table is put together above the engine
    // (integration/InstallationSteps.cpp).
    DWORD RunInstallation();

    void AdjustInstalledComponents();
    bool HasChanges() const;
    bool CanProceed() const { return IsSelectionValid() && HasChanges(); }
    bool HasVisibleComponents() const;
    const char* SetupTypeText() const;

    // Where a component's files go: the destination joined with every ancestor's folder name and
    // its own (the root's is the destination itself); needs no directory ids.
    std::string ComponentFolderPath(const Component& component) const;

    // --- the record's own parts of the installation sequence ---
    // Unpacks the distribution of an add/remove run into the extraction folder; 0, else the
    // run's result (InstallationSequence.cpp).
    DWORD ExtractDistribution();
    // Writes the product record (ProductRecord.cpp).
    void InstallFinish();
    // The product record (and the values the run stamps) as they were, before they change.
    void JournalRecordBeforeFinish();

    // --- file queue and copy callback (FileQueue.cpp, QueueCallback.cpp) ---
    // Frees the disk-space list, opens the queue and the default callback context; raises on failure.
    void PrepareInstallation();
    // Terminates the default context, closes the queue, frees the record.
    void CloseQueue();
    static UINT CALLBACK QueueCallback(PVOID context, UINT notification, UINT_PTR param1, UINT_PTR param2) noexcept;
    UINT OnQueueNotification(UINT notification, UINT_PTR param1, UINT_PTR param2);

    // --- backups and rollback (Rollback.cpp) ---
    // Saves `file` next to it under a ".backup" name no file has, records it and journals it;
    // 0, else the error (logged): ERROR_FILE_NOT_FOUND when there is nothing to save.
    DWORD BackupFile(const std::string& file);
    // Saves the target of a copy about to start, moving it aside where nothing depends on the file
    // staying in place (BackupWay.h), else as BackupFile does; same results.
    DWORD BackupCopyTarget(const std::string& target);
    // Ends the copy under way whose target was moved aside: when the copy failed, or did not say
    // how it ended and left no file, the target gets its own file back as a copy of the backup.
    enum class CopyOutcome { kCopied, kFailed, kUnknown };
    void SettleMovedTarget(CopyOutcome outcome);
    // A file this run creates, journalled before it exists.
    void NoteCreatedFile(const std::string& file);
    // The folders up to `path` that do not exist yet and that the run is about to make.
    void NoteFoldersOf(const std::string& path);
    // A file held by someone else: the run leaves it as it is until the next start.
    void NoteInUseFile(const std::string& file);
    void DismissInstallation(bool success);

    // --- setup copy and removal (SetupCopy.cpp, Removal.cpp) ---
    // Throws InstallAborted when the user cancels the program copy.
    void CopySetupFiles();
    // Backs up a maintenance file the run is about to overwrite, or notes it as created; raises
    // when the backup cannot be made.
    void SaveBeforeOverwrite(const std::string& target);
    void RemoveComponentFolders();
    bool DeleteSetupProgram(bool restartPending);
    // The setup copy kept in the product folder ("Setup.exe").
    std::string SetupCopyPath() const { return m_strDestinationPath + "\\Setup.exe"; }

    // --- destination rules (DestinationRules.cpp) ---
    // A destination no run may install into or remove (a drive root, a system folder): shows and
    // logs why and gives the run's result; 0 when the destination may be used.
    DWORD RefuseUnsafeDestination();

    // --- directory ids (DirectoryIds.cpp) ---
    void SetDirectoryIds();
    std::string ExpandPathPlaceholders(const std::string& text) const;
    // Gives one script its two ids again right before its sections are used: Wine keeps one set
    // of user directory ids for the whole process, not one per script.
    void SetComponentDirectoryIds(Component& component) override;

    // --- setup types and disk space (components/DiskSpace.cpp) ---
    void RebuildDiskSpaceList();
    LONGLONG SpaceRequiredOnDrive(const char* drive) const;
    void FreeDiskSpaceList();

    // --- silent instructions (script/SilentInstructions.cpp) ---
    bool ReadInstructions(const char* fileName);
    // No destination yet: the default for the run's product folder (a silent run's instructions may
    // name another one).
    void UseDefaultDestination();
    // The programs folder joined with `folder`, or with the product's name when it is empty.
    std::string DefaultDestination(const std::string& folder) const;

    // --- state (names as the rest of the program knows them) ---
    bool m_bOsSupported = false;
    unsigned m_nOsMajor = 0;
    bool m_bNT = false;
    std::unique_ptr<FileQueueRecord> m_pQueue;
    bool m_bShowProgress = false;
    bool m_bDestinationCreated = false;
    std::vector<BackupEntry> m_backups;
    bool m_bSkipSystemFiles = false;
    bool m_bAtlUpdate = false;
    int m_nComPort = 1;
    std::string m_strKeyFile;
    std::string m_strUserId;
    TempFolder m_workFolder;
    TempFolder m_extractFolder;
    bool m_bDirIdsSet = false;
    std::string m_strSearchPath;
    bool m_bProductFound = false;
    std::string m_strDestinationPath;
    std::string m_strSourcePath;
    std::vector<Component*> m_components;
    int m_nLimitDestPath = 0;
    bool m_bLimitShortNames = false;
    std::string m_strLimitMessage;
    std::string m_strExtractorPath;
    int m_nSourceKind = 2; // key-store source: 2 the source folder, 3 the extractor's folder
    std::vector<ShellLinkGroup> m_linkGroups;
    std::vector<ExternalProgram> m_programs;
    OsVersion m_osVersion;
    std::string m_strOsSuffix;
    HWND m_hWnd = nullptr;
    // The project's own disk-space list (Wine's computes nothing); none outside a rebuild.
    std::unique_ptr<DiskSpaceList> m_pDiskSpaceList;
    bool m_bSilent = false;
    SetupLog m_log;
    bool m_bKeepLog = false;
    bool m_bMoveLog = true;
    std::string m_strInstalledComponents;
    bool m_bMaintenance = false;
    int m_nSetupType = kSetupTypical;
    std::string m_strProductKey;
    std::string m_strCompanyName;
    std::string m_strProductName;
    std::string m_strInternalProductName;
    std::string m_strSetupTitle;
    bool m_bOverwriteSameFiles = false;
    int m_nOverwriteNewers = 0;
    bool m_bRebootNeeded = false;

    // What the run changes beyond the queue's own lists, for its rollback.
    struct RunChanges {
        std::vector<std::string> createdFolders; // outermost first
        std::unordered_set<std::string> knownFolders;
        std::vector<std::string> inUseFiles;
        PendingRenames pendingBefore;
        bool bPendingKnown = false;
    };
    RunChanges m_changes;
    RunJournal m_journal;
    // The source the record keeps: the run's own, not a folder the run unpacked into.
    std::string m_strRecordSourcePath;

private:
    bool CheckRepeatedLines(Component& component, const char* key, bool (Installer::*check)(Component&));
    bool CheckMutexLine(Component& component);
    bool CheckLockedFileLine(Component& component);
    bool BroadcastCloseMessage(Component& component);
    // Fields 2 and 3 of a check line (each at most 199 characters); shows the field error.
    bool ReadCheckLine(Component& component, char* subject, char* program);
    void ReadExecuteSection();
    void ReadDefaultDestination();
    bool HasComponentsToInstall() const;

    bool m_bDetaching = false;
};

// Renames (or, without a new name, deletes) a file at the next restart; WinInit.Ini on 9x.
bool ScheduleRename(const std::string& file, const char* newName);

// Free space on a drive: the extended query when the system has it, else the per-cluster one.
bool DiskFreeSpace(const char* root, ULONGLONG& bytes);

// Why no run may install into or remove `destination` (a drive or share root, a system, Program
// Files or profiles folder, nothing at all), in English; empty when it may be used.
std::string UnsafeDestinationReason(const std::string& destination);
