#include "app/Messages.h"
#include "engine/InstallError.h"
#include "engine/Installer.h"
#include "resources/resource.h"

namespace {
const char kProgramCopyName[] = "Setup.exe";
// What a script copy is left with before it is overwritten: normal and archive.
const DWORD kScriptCopyAttributes = FILE_ATTRIBUTE_NORMAL | FILE_ATTRIBUTE_ARCHIVE;

std::string RunningProgramPath()
{
    char path[MAX_PATH] = "";
    DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    return n > 0 && n < MAX_PATH ? std::string(path) : std::string();
}

} // namespace

void Installer::CopySetupFiles()
{
    m_log.Write("CopySetupFiles()::Maintenance = ").WriteInt(m_bMaintenance ? 1 : 0).EndLine();
    if (m_bMaintenance && m_nSetupType != kSetupReinstall)
        return;

    std::string program = RunningProgramPath();
    std::string target = m_strDestinationPath + "\\" + kProgramCopyName;
    SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_NORMAL);
    m_log.Write("Copying ").Write(program).Write(" -> ").Write(target).EndLine();
    // A reinstallation started from the product folder is already there.
    if (lstrcmpiA(program.c_str(), target.c_str()) != 0) {
        while (!CopyFileA(program.c_str(), target.c_str(), FALSE)) {
            std::string question = FormatResourceString(IDS_CANNOT_COPY_FILE, program.c_str());
            if (SetupMessageBox(m_hWnd, question, MB_ICONWARNING | MB_RETRYCANCEL) != IDRETRY)
                throw InstallAborted();
        }
    }

    for (Component* component : m_components) {
        std::string script = m_strDestinationPath + "\\" + component->FileName();
        BackupFile(script);
        SetFileAttributesA(script.c_str(), kScriptCopyAttributes);
        std::string source = m_strSourcePath + "\\" + component->FileName();
        CopyFileA(source.c_str(), script.c_str(), FALSE);
    }
}
