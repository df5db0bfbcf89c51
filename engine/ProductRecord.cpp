/*
 * Reads and writes the product's record in the registry under m_strProductKey, which must be set
 * before any of this runs. DetectInstalledProduct takes the paths and the component list from it
 * and decides whether the product is installed and whether this is a maintenance run.
 * InstallFinish writes those values back, or deletes the key when everything is removed.
 * JournalRecordBeforeFinish notes what InstallFinish is about to change, so it has to run before
 * it.
 */
#include "engine/Installer.h"
#include "engine/RegistryUndo.h"
#include "script/SilentInstructions.h"

#include <cstdio>
#include <vector>

void Installer::DetectInstalledProduct()
{
    UniqueRegKey key;
    // No record means no installed product: the members keep the values they had.
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, m_strProductKey.c_str(), 0, KEY_READ, key.put()) != ERROR_SUCCESS)
        return;

    std::string destination = m_strDestinationPath;
    std::string recorded;
    if (ReadRegistryString(key.get(), "DestinationPath", MAX_PATH, recorded))
        destination = recorded;
    SetDestinationPath(TrimTrailingSeparators(destination));

    // An extractor path that is already set wins over the recorded one.
    if (m_strExtractorPath.empty()) {
        std::string extractor;
        if (ReadRegistryString(key.get(), "ExtractorPath", MAX_PATH, extractor))
            m_strExtractorPath = extractor;
    }

    // The record alone does not prove an installation, as it can outlive the folder. The marker
    // file in the destination decides.
    std::string marker = JoinDestination(m_strDestinationPath, "Setup.ini");
    char installed[10] = "";
    GetPrivateProfileStringA("Setup", "Installed", "", installed, sizeof installed, marker.c_str());
    // Only "1" itself counts; a missing file or entry gives the empty default, and so "not found".
    m_bProductFound = lstrcmpA(installed, "1") == 0;

    m_log.Write("LoadSettings()::m_bProductFound = ").WriteInt(m_bProductFound ? 1 : 0).EndLine();
    m_log.Write("LoadSettings()::m_strSourcePath = ").Write(m_strSourcePath).EndLine();
    m_log.Write("LoadSettings()::m_strDestinationPath = ").Write(m_strDestinationPath).EndLine();

    // Any spelling of the product folder (case, short names, "..", a trailing "\") is the product folder.
    m_bMaintenance = m_bProductFound && IsSameFolder(m_strSourcePath, m_strDestinationPath);
    m_log.Write("LoadSettings()::Maintenance = ").WriteInt(m_bMaintenance ? 1 : 0).EndLine();

    if (m_bMaintenance) {
        std::string source;
        // A maintenance run starts from the product folder, so the recorded path is taken as the
        // source. This has to follow the comparison above, which needs the path the run started
        // from.
        if (ReadRegistryString(key.get(), "SourcePath", MAX_PATH, source))
            m_strSourcePath = NormalizeFolderPath(source);
    }

    // Read whole: a product with many components must not forget some of them.
    std::string components;
    if (ReadRegistryStringWhole(key.get(), "InstalledComponents", components))
        m_strInstalledComponents = components;
}

namespace {
// "%d.%d.%d (%d)" from the product version of the running program; empty without one.
std::string ProgramProductVersion()
{
    std::string program = RunningProgramPath();
    DWORD handle = 0;
    DWORD size = GetFileVersionInfoSizeA(program.c_str(), &handle);
    if (size == 0)
        return std::string();
    std::vector<char> data(size);
    if (!GetFileVersionInfoA(program.c_str(), 0, size, data.data()))
        return std::string();
    // Will point into data, so data must live until the text is made.
    VS_FIXEDFILEINFO* info = nullptr;
    UINT length = 0;
    if (!VerQueryValueA(data.data(), "\\", reinterpret_cast<void**>(&info), &length) || !info ||
        length < sizeof(VS_FIXEDFILEINFO))
        return std::string();
    char text[64];
    // Each DWORD holds two numbers: 0x00020005 and 0x00010007 give "2.5.1 (7)".
    std::snprintf(text, sizeof text, "%d.%d.%d (%d)", HIWORD(info->dwProductVersionMS),
                  LOWORD(info->dwProductVersionMS), HIWORD(info->dwProductVersionLS), LOWORD(info->dwProductVersionLS));
    return text;
}

void SetStringValue(HKEY key, const char* name, const std::string& value)
{
    // A REG_SZ value is stored with its closing zero, so "1.2" is written as 4 bytes.
    RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>(value.size() + 1));
}

void StampInstallVersion(Component& component, const std::string& version)
{
    if (!component.FindLine("Settings", "InstallVersion"))
        return;
    char rootName[260], keyName[260], valueName[260];
    if (!component.GetStringInto(rootName, sizeof rootName, 1) || !component.GetStringInto(keyName, sizeof keyName, 2) ||
        !component.GetStringInto(valueName, sizeof valueName, 3))
        return;
    HKEY root = RegistryRootFromName(rootName);
    UniqueRegKey key;
    if (!root || RegOpenKeyExA(root, keyName, 0, KEY_ALL_ACCESS, key.put()) != ERROR_SUCCESS)
        return;
    std::string value;
    // Only a value that already exists is stamped; none is created here.
    if (!ReadRegistryString(key.get(), valueName, 260, value))
        return;
    // With version "2.5.1 (7)", the value "Editor" becomes "Editor 2.5.1 (7)".
    SetStringValue(key.get(), valueName, value + " " + version);
}
} // namespace

void Installer::JournalRecordBeforeFinish()
{
    JournalRegistryTree(m_journal, "HKLM", m_strProductKey);
    // InstallFinish stamps no component when everything is removed, so the product key is all
    // there is to note.
    if (m_nSetupType == kSetupRemoveAll)
        return;
    for (Component* component : m_components) {
        // These conditions follow InstallFinish and StampInstallVersion. A value stamped there but
        // not noted here could not be put back.
        if (!component->IsSelected() || !component->FindLine("Settings", "InstallVersion"))
            continue;
        char rootName[260], keyName[260], valueName[260];
        if (component->GetStringInto(rootName, sizeof rootName, 1) &&
            component->GetStringInto(keyName, sizeof keyName, 2) &&
            component->GetStringInto(valueName, sizeof valueName, 3) && RegistryRootFromName(rootName))
            JournalRegistryValue(m_journal, rootName, keyName, valueName);
    }
}

void Installer::InstallFinish()
{
    if (m_nSetupType == kSetupRemoveAll) {
        UniqueRegKey machine;
        // A null subkey opens HKEY_LOCAL_MACHINE itself, giving a handle with the rights asked for
        // here.
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, nullptr, 0, KEY_ALL_ACCESS, machine.put()) == ERROR_SUCCESS) {
            UniqueRegKey product;
            if (RegOpenKeyExA(machine.get(), m_strProductKey.c_str(), 0,
                              KEY_READ | KEY_CREATE_SUB_KEY | KEY_SET_VALUE | DELETE, product.put()) == ERROR_SUCCESS) {
                // On the NT family RegDeleteKeyA refuses a key that still has subkeys, so they go
                // first; if one stays, the product key stays too.
                bool cleared = DeleteRegistrySubkeys(product.get());
                // Closed first, because a deleted key lingers until its last handle is closed.
                product.reset();
                if (cleared)
                    RegDeleteKeyA(machine.get(), m_strProductKey.c_str());
            }
        }
        return;
    }
    UniqueRegKey key;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, m_strProductKey.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_ALL_ACCESS, nullptr, key.put(), nullptr) != ERROR_SUCCESS)
        return;
    SetStringValue(key.get(), "InstalledComponents", m_strInstalledComponents);
    SetStringValue(key.get(), "DestinationPath", m_strDestinationPath);
    // A source path set for the record takes precedence over the one this run used.
    SetStringValue(key.get(), "SourcePath", m_strRecordSourcePath.empty() ? m_strSourcePath : m_strRecordSourcePath);
    SetStringValue(key.get(), "ExtractorPath", m_strExtractorPath);
    std::string version = ProgramProductVersion();
    SetStringValue(key.get(), "ProductVersion", version);
    for (auto it = m_components.rbegin(); it != m_components.rend(); ++it)
        if ((*it)->IsSelected())
            StampInstallVersion(**it, version);
}
