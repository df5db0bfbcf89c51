#include "engine/Installer.h"

#include "base/AnsiText.h"
#include "base/SystemLibrary.h"
#include "engine/DirectoryIds.h"

#include <algorithm>
#include <vector>

const char Installer::kProductsKey[] = "Software\\Morvalen\\Setup\\Products";

Installer::Installer(const OsVersion& version) : Component(nullptr, nullptr), m_osVersion(version)
{
    AttachAsRoot(this);
    m_components.push_back(this);
    m_workFolder.Create("stt");
    m_bNT = version.IsNT();
    m_nOsMajor = version.nMajor;
    m_strOsSuffix = OsSectionSuffix(version);
    m_bOsSupported = IsOsSupported(version);

    m_strSourcePath = NormalizeFolderPath(FolderOfPath(RunningProgramPath()));
    char current[MAX_PATH] = "";
    GetCurrentDirectoryA(MAX_PATH, current);
    m_strSearchPath = m_strSourcePath + ";" + current;
}

Installer::~Installer()
{
    m_bDetaching = true;
    ReleaseChildren();
    m_components.clear();
    m_pDiskSpaceList.reset();
    if (m_pQueue)
        CloseQueue();
    CloseScript();
}

void Installer::AttachComponent(Component* component) { m_components.push_back(component); }

void Installer::DetachComponent(Component* component)
{
    if (m_bDetaching)
        return;
    // Components leave mostly from the tail (a failed load, the end of the run).
    auto it = std::find(m_components.rbegin(), m_components.rend(), component);
    if (it != m_components.rend())
        m_components.erase(std::next(it).base());
}

std::string Installer::FindScript(const char* fileName) const
{
    char found[MAX_PATH];
    char* filePart = nullptr;
    DWORD n = SearchPathA(m_strSearchPath.c_str(), fileName, nullptr, MAX_PATH, found, &filePart);
    if (n == 0 || n >= MAX_PATH)
        return std::string();
    return found;
}

void Installer::SetDestinationPath(const std::string& path)
{
    // One spelling of the folder for the whole run: the record, the maintenance detection and
    // the destination rules compare it as text.
    m_strDestinationPath = NormalizeFolderPath(path);
    m_bDirIdsSet = false;
}

std::string Installer::ComponentFolderPath(const Component& component) const
{
    return ComponentFolderBelow(m_strDestinationPath, component);
}
