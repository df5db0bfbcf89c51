#include "engine/Installer.h"

#include <algorithm>
#include <vector>

const char Installer::kProductsKey[] = "Software\\Morvalen\\Setup\\Products";

std::string FolderOfPath(const std::string& path)
{
    size_t slash = path.find_last_of('\\');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string TrimTrailingSeparators(std::string path)
{
    while (!path.empty() && (path.back() == ' ' || path.back() == '/' || path.back() == '\\'))
        path.pop_back();
    return path;
}

HKEY RegistryRootFromName(const char* name)
{
    if (!name)
        return nullptr;
    if (lstrcmpiA(name, "HKCR") == 0)
        return HKEY_CLASSES_ROOT;
    if (lstrcmpiA(name, "HKCU") == 0)
        return HKEY_CURRENT_USER;
    if (lstrcmpiA(name, "HKLM") == 0)
        return HKEY_LOCAL_MACHINE;
    if (lstrcmpiA(name, "HKU") == 0)
        return HKEY_USERS;
    return nullptr;
}

namespace {
bool IsStringType(DWORD type) { return type == REG_SZ || type == REG_EXPAND_SZ; }

// The bytes of a string value up to its first zero; a value without one ends where its data ends.
std::string StringFromValueData(const std::vector<char>& data, DWORD size)
{
    size_t n = 0;
    while (n < size && data[n])
        ++n;
    return std::string(data.data(), n);
}
} // namespace

bool ReadRegistryString(HKEY key, const char* valueName, size_t limit, std::string& value)
{
    DWORD type = 0, size = 0;
    if (RegQueryValueExA(key, valueName, nullptr, &type, nullptr, &size) != ERROR_SUCCESS || !IsStringType(type))
        return false;
    if (size > limit)
        return false; // does not fit the reader's buffer
    std::vector<char> data(limit + 1, 0);
    size = static_cast<DWORD>(limit);
    if (RegQueryValueExA(key, valueName, nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size) !=
            ERROR_SUCCESS ||
        !IsStringType(type))
        return false;
    value = StringFromValueData(data, size);
    return true;
}

bool ReadRegistryStringWhole(HKEY key, const char* valueName, std::string& value)
{
    for (int attempt = 0; attempt < 4; ++attempt) {
        DWORD type = 0, size = 0;
        if (RegQueryValueExA(key, valueName, nullptr, &type, nullptr, &size) != ERROR_SUCCESS || !IsStringType(type))
            return false;
        std::vector<char> data(size + 1, 0);
        LONG rc = RegQueryValueExA(key, valueName, nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size);
        if (rc == ERROR_MORE_DATA)
            continue; // the value grew between the two reads
        if (rc != ERROR_SUCCESS || !IsStringType(type))
            return false;
        value = StringFromValueData(data, size);
        return true;
    }
    return false;
}

Installer::Installer(const OsVersion& version) : Component(nullptr, nullptr), m_osVersion(version)
{
    AttachToInstaller(this);
    m_components.push_back(this);
    m_workFolder.Create("stt");
    m_bNT = version.IsNT();
    m_nOsMajor = version.nMajor;
    m_strOsSuffix = OsSectionSuffix(version);
    m_bOsSupported = IsOsSupported(version);

    char program[MAX_PATH] = "";
    GetModuleFileNameA(nullptr, program, MAX_PATH);
    m_strSourcePath = FolderOfPath(program);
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
    m_strDestinationPath = path;
    m_bDirIdsSet = false;
}

std::string Installer::ComponentFolderPath(const Component& component) const
{
    return m_strDestinationPath + "\\" + component.Folder();
}
