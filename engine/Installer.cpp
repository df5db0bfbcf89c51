#include "engine/Installer.h"

#include "app/AnsiText.h"
#include "app/SystemLibrary.h"
#include "engine/DirectoryIds.h"

#include <algorithm>
#include <vector>

const char Installer::kProductsKey[] = "Software\\Morvalen\\Setup\\Products";

std::string FolderOfPath(const std::string& path)
{
    size_t slash = path.find_last_of('\\');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

bool PathExists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::string TrimTrailingSeparators(std::string path)
{
    while (!path.empty() && (path.back() == ' ' || path.back() == '/' || path.back() == '\\'))
        path.pop_back();
    return path;
}

namespace {
bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// The part of a full path no folder level can be taken from: "X:\" or "\\server\share".
size_t RootLength(const std::string& path)
{
    if (path.size() >= 2 && path[1] == ':')
        return path.size() >= 3 && path[2] == '\\' ? 3 : 2;
    if (path.compare(0, 2, "\\\\") != 0)
        return 0;
    size_t server = path.find('\\', 2);
    if (server == std::string::npos)
        return path.size();
    size_t share = path.find('\\', server + 1);
    return share == std::string::npos ? path.size() : share;
}

std::string FullPathOf(const std::string& path)
{
    DWORD size = GetFullPathNameA(path.c_str(), 0, nullptr, nullptr);
    if (size == 0)
        return path;
    std::vector<char> buffer(size + 1, 0);
    DWORD n = GetFullPathNameA(path.c_str(), size + 1, buffer.data(), nullptr);
    if (n == 0 || n > size)
        return path;
    return std::string(buffer.data(), n);
}


// A folder that does not exist yet still gets the long form of the part of it that does, so
// that it is recorded as it will later be found.
std::string WithLongExistingPart(const std::string& full)
{
    size_t root = RootLength(full);
    std::string existing = full;
    std::string rest;
    while (existing.size() > root && GetFileAttributesA(existing.c_str()) == INVALID_FILE_ATTRIBUTES) {
        size_t cut = existing.find_last_of('\\');
        if (cut == std::string::npos || cut < root)
            return full;
        rest.insert(0, existing, cut, std::string::npos);
        existing.erase(cut);
    }
    if (existing.size() <= root)
        return full;
    std::string longForm = LongPathOf(existing);
    return longForm.empty() ? full : longForm + rest;
}
} // namespace

std::string LongPathOf(const std::string& path)
{
    using GetLongPathNameFn = DWORD(WINAPI*)(LPCSTR, LPSTR, DWORD);
    // Windows NT 4.0 has none: there a path keeps the spelling it was given in.
    static const auto getLongPathName =
        GetProcAddressAs<GetLongPathNameFn>(GetModuleHandleA("kernel32.dll"), "GetLongPathNameA");
    if (!getLongPathName)
        return std::string();
    DWORD size = getLongPathName(path.c_str(), nullptr, 0);
    if (size == 0)
        return std::string();
    std::vector<char> buffer(size + 1, 0);
    DWORD n = getLongPathName(path.c_str(), buffer.data(), size + 1);
    if (n == 0 || n > size)
        return std::string();
    return std::string(buffer.data(), n);
}

std::string NormalizeFolderPath(const std::string& path)
{
    std::string text = TrimTrailingSeparators(path);
    if (text.empty()) {
        // Nothing but separators is the current drive's root; nothing at all stays nothing.
        if (path.find_first_of("\\/") == std::string::npos)
            return std::string();
        text = "\\";
    }
    // "X:" alone would be that drive's current folder; as a folder of its own it is the root.
    if (text.size() == 2 && text[1] == ':')
        text += '\\';
    std::string full = FullPathOf(text);
    size_t root = RootLength(full);
    // The system drops trailing dots and spaces of a name; so must the comparison.
    while (full.size() > root && (IsSeparator(full.back()) || full.back() == '.' || full.back() == ' '))
        full.pop_back();
    return WithLongExistingPart(full);
}

bool IsSameFolder(const std::string& a, const std::string& b)
{
    std::string first = NormalizeFolderPath(a), second = NormalizeFolderPath(b);
    return !first.empty() && ToLowerAnsi(first) == ToLowerAnsi(second);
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

bool DeleteRegistrySubkeys(HKEY key)
{
    char name[256];
    for (;;) {
        DWORD length = sizeof name;
        LONG rc = RegEnumKeyExA(key, 0, name, &length, nullptr, nullptr, nullptr, nullptr);
        if (rc == ERROR_NO_MORE_ITEMS)
            return true;
        if (rc != ERROR_SUCCESS)
            return false;
        UniqueRegKey child;
        if (RegOpenKeyExA(key, name, 0, KEY_ALL_ACCESS, child.put()) != ERROR_SUCCESS)
            return false;
        if (!DeleteRegistrySubkeys(child.get()))
            return false;
        child.reset();
        if (RegDeleteKeyA(key, name) != ERROR_SUCCESS)
            return false;
    }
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
    m_strSourcePath = NormalizeFolderPath(FolderOfPath(program));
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
