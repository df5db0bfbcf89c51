#pragma once
#include <windows.h>
#include <setupapi.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class Component;
class InfFile;
class Installer;
class PreservedFiles;
class RunJournal;
class SetupLog;

// What the steps of one run work with: how the run was started and what was chosen, the
// component being handled, the file queue, the log and the run's rollback record. The steps
// that are operations of the record itself (the queue, the setup copy, the product record, the
// rollback) reach it through Record().
class StepContext {
public:
    explicit StepContext(Installer& record);
    ~StepContext();
    StepContext(const StepContext&) = delete;
    StepContext& operator=(const StepContext&) = delete;

    // --- settings and choices ---
    int SetupType() const;
    bool IsMaintenance() const;
    bool IsNT() const;
    HWND Window() const;
    const std::string& DestinationPath() const;
    const std::string& SourcePath() const;
    const std::string& ExtractorPath() const;
    // ".nt" or ".win": appended to a section name for the platform's own variant.
    const std::string& OsSuffix() const;
    const std::string& UserId() const;
    const std::string& KeyFile() const;
    // Where the key store lies: 2 the source folder, 3 the extractor's folder.
    int KeySource() const;
    // The main script, whose [Settings] are the product's.
    InfFile& ProductScript();

    // --- the components ---
    const std::vector<Component*>& Components() const;
    // The component a walking step is handling; null between components.
    Component* Current() const { return m_pCurrent; }
    void SetCurrent(Component* component) { m_pCurrent = component; }
    // Gives a script its directory ids right before one of its sections is used.
    void PrepareScript(Component& component);

    // --- what the run records ---
    SetupLog& Log();
    // The run's file queue; INVALID_HANDLE_VALUE before PrepareInstallation and after the queue closed.
    HSPFILEQ Queue() const;
    // ",<script>,<script>,": the components installed after the run, for the product record.
    std::string& InstalledComponents();
    bool RestartNeeded() const;
    void SetRestartNeeded(bool needed);
    RunJournal& Journal();
    // A file about to be replaced by a step: saved for the rollback (0, else the logged error).
    DWORD BackupFile(const std::string& file);
    // A file a step is about to create, for the rollback to delete.
    void NoteCreatedFile(const std::string& file);
    // The folders up to `path` that a step is about to make.
    void NoteFoldersOf(const std::string& path);

    // The configuration files that come out of the run as they went in: saved once, put back
    // by the runner on every way out after that.
    void SavePreservedFiles();
    void RestorePreservedFiles();

    // A system change a step made (a registration, a service, a registry value) that a failed
    // run must take back. The undos of a phase run in the reverse order of their making: those
    // before the files while the run's files are still there (an unregistration needs its
    // module), those after the files once the replaced files are back (a registration of a
    // restored module). Each logs what it does and never throws.
    enum class UndoPhase { kBeforeFiles, kAfterFiles };
    using Undo = std::function<void(SetupLog& log)>;
    void OnRollback(UndoPhase phase, Undo undo);
    // Runs and forgets the undos of one phase; the runner calls it around the files' rollback.
    void RunUndos(UndoPhase phase);

    Installer& Record() { return m_record; }
    const Installer& Record() const { return m_record; }

private:
    Installer& m_record;
    Component* m_pCurrent = nullptr;
    std::unique_ptr<PreservedFiles> m_pPreserved;
    std::vector<Undo> m_undosBeforeFiles;
    std::vector<Undo> m_undosAfterFiles;
};
