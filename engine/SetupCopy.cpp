#include "base/Messages.h"
#include "base/Prompt.h"
#include "engine/InstallError.h"
#include "engine/Installer.h"
#include "resources/resource.h"

namespace {
const char kProgramCopyName[] = "Setup.exe";
// What a script copy is left with before it is overwritten: normal and archive.
const DWORD kScriptCopyAttributes = FILE_ATTRIBUTE_NORMAL | FILE_ATTRIBUTE_ARCHIVE;


bool SamePath(const std::string& a, const std::string& b) { return lstrcmpiA(a.c_str(), b.c_str()) == 0; }
} // namespace

void Installer::SaveBeforeOverwrite(const std::string& target)
{
    if (!PathExists(target)) {
        NoteCreatedFile(target);
        return;
    }
    // A maintenance file the run replaces is put back like any other, and is not replaced
    // without its backup.
    DWORD error = BackupFile(target);
    if (error == ERROR_FILE_NOT_FOUND)
        NoteCreatedFile(target);
    else if (error)
        RaiseError(error);
}

void Installer::CopySetupFiles()
{
    m_log.Write("CopySetupFiles()::Maintenance = ").WriteInt(m_bMaintenance ? 1 : 0).EndLine();
    if (m_bMaintenance && m_nSetupType != kSetupReinstall)
        return;

    std::string program = RunningProgramPath();
    std::string target = m_strDestinationPath + "\\" + kProgramCopyName;
    m_log.Write("Copying ").Write(program).Write(" -> ").Write(target).EndLine();
    // A reinstallation started from the product folder is already there.
    if (!SamePath(program, target)) {
        SaveBeforeOverwrite(target);
        SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_NORMAL);
        while (!CopyFileA(program.c_str(), target.c_str(), FALSE)) {
            std::string question = FormatResourceString(IDS_CANNOT_COPY_FILE, program.c_str());
            if (AskRun(question, MB_RETRYCANCEL, MB_ICONWARNING, 0, IDS_CANNOT_COPY_FILE) != IDRETRY)
                throw InstallAborted();
        }
    }

    for (Component* component : m_components) {
        std::string script = m_strDestinationPath + "\\" + component->FileName();
        std::string source = m_strSourcePath + "\\" + component->FileName();
        SaveBeforeOverwrite(script);
        SetFileAttributesA(script.c_str(), kScriptCopyAttributes);
        if (SamePath(source, script))
            continue; // its copy onto itself would change nothing
        if (!CopyFileA(source.c_str(), script.c_str(), FALSE)) {
            DWORD error = GetLastError();
            m_log.Printf("Can't copy %s to %s (error %lu)\n", source.c_str(), script.c_str(),
                         static_cast<unsigned long>(error));
            RaiseError(error ? error : ERROR_GEN_FAILURE);
        }
    }
}
