#include "engine/Installer.h"

#include "script/SilentInstructions.h"

bool Installer::ReadInstructions(const char* fileName)
{
    std::string name = fileName ? fileName : "";
    std::string path = name;
    if (!IsRootedInstructionsName(name)) {
        std::string base = InstructionsBaseFolder(m_nSourceKind, m_strExtractorPath, m_strSourcePath);
        m_log.Write("SetupPath: ").Write(base).EndLine();
        path = base + name;
    }
    InfFile file;
    if (!file.OpenScript(path.c_str()))
        return false;

    // A [Components] section, even an empty one, lists the whole selection.
    if (SetupGetLineCountA(file.Handle(), "Components") >= 0) {
        SetSelected(false, true);
        if (file.FindLine("Components")) {
            do {
                const char* wanted = file.GetString(0, "");
                for (Component* component : m_components) {
                    if (lstrcmpiA(component->FileName().c_str(), wanted) == 0) {
                        component->SetSelected(true, false);
                        break;
                    }
                }
            } while (file.NextLine());
        }
    } else {
        SetSelected(true, true);
    }

    if (!m_linkGroups.empty())
        m_linkGroups.front().bDesktop = file.GetSettingInt("Install", "Desktop", 1, 1) > 0;
    if (file.FindLine("Install", "SubDirectory")) {
        std::string folder = file.GetString(1, "");
        if (FolderEscapeOf(folder) == FolderEscape::kNone)
            m_strFolder = folder;
        else
            m_log.Printf("[Install] SubDirectory \"%s\" leaves the programs folder - ignored\n", folder.c_str());
    }
    if (file.FindLine("Install", "OverwriteNewers"))
        m_nOverwriteNewers = file.GetInt(1, 0) != 0 ? 1 : 2;
    if (file.FindLine("Install", "ShowProgress"))
        m_bShowProgress = file.GetInt(1, 0) != 0;
    if (file.FindLine("Install", "SetupType"))
        m_nSetupType = file.GetInt(1, 0);
    if (file.FindLine("Install", "SkipSystem"))
        m_bSkipSystemFiles = file.GetInt(1, 0) != 0;

    UseDefaultDestination();
    return true;
}

void Installer::UseDefaultDestination()
{
    if (m_strDestinationPath.empty())
        SetDestinationPath(DefaultDestination(m_strFolder));
}

std::string Installer::DefaultDestination(const std::string& folder) const
{
    std::string programFiles;
    UniqueRegKey key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion", 0, KEY_QUERY_VALUE,
                      key.put()) != ERROR_SUCCESS ||
        !ReadRegistryString(key.get(), "ProgramFilesDir", MAX_PATH, programFiles))
        programFiles.clear();
    return DefaultDestinationPath(programFiles, folder, m_strProductName);
}
