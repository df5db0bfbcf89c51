#include "engine/Installer.h"

#include "base/Prompt.h"
#include "base/RunAndWait.h"
#include "engine/StepContext.h"
#include "engine/StepRunner.h"

namespace {
const DWORD kResultNoTempFolder = 1632;
const DWORD kResultExtractorFailed = 1067;
} // namespace

DWORD Installer::RunInstallation(const InstallSteps& steps)
{
    StepContext context(*this);
    return RunSteps(steps, context);
}

bool Installer::HasComponentsToInstall() const
{
    for (const Component* component : m_components)
        if (component->IsToInstall())
            return true;
    return false;
}

DWORD Installer::ExtractDistribution()
{
    if (m_nSetupType != kSetupAddRemove || m_strExtractorPath.empty() || !HasComponentsToInstall())
        return 0;
    if (!m_extractFolder.Create("stt")) {
        m_log.Write("Cannot create temp directory!\n");
        return kResultNoTempFolder;
    }
    // The record keeps where the product really comes from, not this run's temporary folder.
    if (m_strRecordSourcePath.empty())
        m_strRecordSourcePath = m_strSourcePath;
    m_strSourcePath = m_extractFolder.Path();
    for (;;) {
        std::string command = m_strExtractorPath + " -x:\"" + m_strSourcePath + "\"";
        m_log.Printf("Try to run \"%s\"\n", command.c_str());
        DWORD exitCode = 0;
        if (RunAndWait(command, true, &exitCode)) {
            m_log.Printf("Success, return value = %d", static_cast<int>(exitCode)).EndLine();
            return exitCode == 0 ? kResultExtractorFailed : 0;
        }
        const DWORD runError = GetLastError();
        std::string failed = m_strExtractorPath;
        m_log.Printf("Can't run \"%s\" (error %lu)\n", failed.c_str(), static_cast<unsigned long>(runError));
        std::string folder = FolderOfPath(failed);
        std::string file = failed.substr(folder.empty() ? 0 : folder.size() + 1);
        // The system's disk prompt asks the question itself; an unattended run answers Cancel.
        std::string chosen;
        UINT diskPrompt = DPROMPT_CANCEL;
        PromptQuestion question;
        question.strText = "Insert disk";
        question.nButtons = MB_OKCANCEL;
        question.nDefault = IDCANCEL;
        question.showSystemDialog = [&]() {
            char path[MAX_PATH] = "";
            DWORD required = 0;
            diskPrompt = SetupPromptForDiskA(m_hWnd, "Insert disk", nullptr, folder.c_str(), file.c_str(), nullptr,
                                             IDF_CHECKFIRST, path, MAX_PATH, &required);
            if (diskPrompt == DPROMPT_SUCCESS)
                chosen = path;
            return diskPrompt == DPROMPT_SUCCESS ? IDOK : diskPrompt == DPROMPT_CANCEL ? IDCANCEL : 0;
        };
        if (RunPrompt().Ask(question) == IDOK && diskPrompt == DPROMPT_SUCCESS) {
            m_strExtractorPath = chosen + "\\" + file;
            // The prompt finds the file where it already was: it is there but cannot run.
            if (lstrcmpiA(m_strExtractorPath.c_str(), failed.c_str()) == 0)
                return ERROR_CANCELLED;
            continue;
        }
        if (diskPrompt != DPROMPT_SUCCESS && diskPrompt != DPROMPT_CANCEL)
            m_log.Printf("SetupPromptForDisk returned unknown code (%d)\n", static_cast<int>(diskPrompt));
        return ERROR_CANCELLED;
    }
}
