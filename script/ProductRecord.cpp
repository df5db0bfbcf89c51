#include "engine/Installer.h"

void Installer::DetectInstalledProduct()
{
    UniqueRegKey key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, m_strProductKey.c_str(), 0, KEY_READ, key.put()) != ERROR_SUCCESS)
        return;

    std::string destination = m_strDestinationPath;
    std::string recorded;
    if (ReadRegistryString(key.get(), "DestinationPath", MAX_PATH, recorded))
        destination = recorded;
    SetDestinationPath(TrimTrailingSeparators(destination));

    if (m_strExtractorPath.empty()) {
        std::string extractor;
        if (ReadRegistryString(key.get(), "ExtractorPath", MAX_PATH, extractor))
            m_strExtractorPath = extractor;
    }

    std::string marker = m_strDestinationPath + "\\Setup.ini";
    char installed[10] = "";
    GetPrivateProfileStringA("Setup", "Installed", "", installed, sizeof installed, marker.c_str());
    m_bProductFound = lstrcmpA(installed, "1") == 0;

    m_log.Write("LoadSettings()::m_bProductFound = ").WriteInt(m_bProductFound ? 1 : 0).EndLine();
    m_log.Write("LoadSettings()::m_strSourcePath = ").Write(m_strSourcePath).EndLine();
    m_log.Write("LoadSettings()::m_strDestinationPath = ").Write(m_strDestinationPath).EndLine();

    m_bMaintenance = m_bProductFound && lstrcmpiA(m_strSourcePath.c_str(), m_strDestinationPath.c_str()) == 0;
    m_log.Write("LoadSettings()::Maintenance = ").WriteInt(m_bMaintenance ? 1 : 0).EndLine();

    if (m_bMaintenance) {
        std::string source;
        if (ReadRegistryString(key.get(), "SourcePath", MAX_PATH, source))
            m_strSourcePath = source;
    }

    // Read whole: a product with many components must not forget some of them.
    std::string components;
    if (ReadRegistryStringWhole(key.get(), "InstalledComponents", components))
        m_strInstalledComponents = components;
}
