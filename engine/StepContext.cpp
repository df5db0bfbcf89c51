#include "engine/StepContext.h"

#include "engine/Installer.h"
#include "engine/PreservedFiles.h"

StepContext::StepContext(Installer& record) : m_record(record) {}

StepContext::~StepContext() = default;

int StepContext::SetupType() const { return m_record.m_nSetupType; }
bool StepContext::IsMaintenance() const { return m_record.m_bMaintenance; }
bool StepContext::IsNT() const { return m_record.m_bNT; }
HWND StepContext::Window() const { return m_record.m_hWnd; }
const std::string& StepContext::DestinationPath() const { return m_record.m_strDestinationPath; }
const std::string& StepContext::SourcePath() const { return m_record.m_strSourcePath; }
const std::string& StepContext::ExtractorPath() const { return m_record.m_strExtractorPath; }
const std::string& StepContext::OsSuffix() const { return m_record.m_strOsSuffix; }
const std::string& StepContext::UserId() const { return m_record.m_strUserId; }
const std::string& StepContext::KeyFile() const { return m_record.m_strKeyFile; }
int StepContext::KeySource() const { return m_record.m_nSourceKind; }
InfFile& StepContext::ProductScript() { return m_record; }

const std::vector<Component*>& StepContext::Components() const { return m_record.m_components; }
void StepContext::PrepareScript(Component& component) { m_record.SetComponentDirectoryIds(component); }

SetupLog& StepContext::Log() { return m_record.m_log; }

HSPFILEQ StepContext::Queue() const
{
    return m_record.m_pQueue ? m_record.m_pQueue->hQueue.get() : static_cast<HSPFILEQ>(INVALID_HANDLE_VALUE);
}

std::string& StepContext::InstalledComponents() { return m_record.m_strInstalledComponents; }
bool StepContext::RestartNeeded() const { return m_record.m_bRebootNeeded; }
void StepContext::SetRestartNeeded(bool needed) { m_record.m_bRebootNeeded = needed; }
RunJournal& StepContext::Journal() { return m_record.m_journal; }
DWORD StepContext::BackupFile(const std::string& file) { return m_record.BackupFile(file); }
void StepContext::NoteCreatedFile(const std::string& file) { m_record.NoteCreatedFile(file); }
void StepContext::NoteFoldersOf(const std::string& path) { m_record.NoteFoldersOf(path); }

void StepContext::SavePreservedFiles()
{
    m_pPreserved.reset(new PreservedFiles(m_record));
    m_pPreserved->Save(m_record.m_strDestinationPath, m_record.m_components);
}

void StepContext::RestorePreservedFiles()
{
    if (m_pPreserved)
        m_pPreserved->Restore();
    m_pPreserved.reset();
}

void StepContext::OnRollback(UndoPhase phase, Undo undo)
{
    (phase == UndoPhase::kBeforeFiles ? m_undosBeforeFiles : m_undosAfterFiles).push_back(std::move(undo));
}

void StepContext::RunUndos(UndoPhase phase)
{
    std::vector<Undo> undos;
    undos.swap(phase == UndoPhase::kBeforeFiles ? m_undosBeforeFiles : m_undosAfterFiles);
    for (auto it = undos.rbegin(); it != undos.rend(); ++it) {
        try {
            (*it)(m_record.m_log);
        } catch (...) {
            // One undo that cannot be done must not keep the others or the files from theirs.
            m_record.m_log.Write("An undo of the failed run failed; the rollback goes on").EndLine();
        }
    }
}
