#include "engine/Installer.h"

#include "base/AnsiText.h"
#include "base/Messages.h"
#include "base/Prompt.h"
#include "base/SystemLibrary.h"
#include "resources/resource.h"

#include <vector>

namespace {
const char kProfileFolder[] = "it is a user profiles folder";
const char kProgramFilesFolder[] = "it is a Program Files folder";

// A folder no product may take as its own, and why.
struct KnownFolder {
    std::string strPath;
    const char* szWhy;
};

void AddFolder(std::vector<KnownFolder>& folders, const std::string& path, const char* why)
{
    if (!path.empty())
        folders.push_back({path, why});
}

std::string ExpandedText(const std::string& text)
{
    if (text.find('%') == std::string::npos)
        return text;
    DWORD size = ExpandEnvironmentStringsA(text.c_str(), nullptr, 0);
    if (size == 0)
        return text;
    std::vector<char> buffer(size + 1, 0);
    DWORD n = ExpandEnvironmentStringsA(text.c_str(), buffer.data(), size + 1);
    return n == 0 || n > size + 1 ? text : std::string(buffer.data());
}

std::string EnvironmentFolder(const char* name)
{
    char value[MAX_PATH] = "";
    DWORD n = GetEnvironmentVariableA(name, value, MAX_PATH);
    return n == 0 || n >= MAX_PATH ? std::string() : std::string(value, n);
}

// A folder asked with the (buffer, size) shape of the kernel's folder functions.
std::string AskedFolder(UINT(WINAPI* ask)(LPSTR, UINT))
{
    char folder[MAX_PATH] = "";
    UINT n = ask ? ask(folder, MAX_PATH) : 0;
    return n == 0 || n >= MAX_PATH ? std::string() : std::string(folder, n);
}

void AddWindowsFolders(std::vector<KnownFolder>& folders)
{
    const char* windows = "it is the Windows folder";
    AddFolder(folders, AskedFolder(GetWindowsDirectoryA), windows);
    // On a terminal server the shared one differs from the user's own.
    AddFolder(folders, WindowsFolder(), windows);
    AddFolder(folders, AskedFolder(GetSystemDirectoryA), "it is the system folder");
    // Only 64-bit Windows has the 32-bit system folder (and, for 32-bit programs, the alias of the real one).
    using GetFolderFn = UINT(WINAPI*)(LPSTR, UINT);
    auto getWow64 = GetProcAddressAs<GetFolderFn>(GetModuleHandleA("kernel32.dll"), "GetSystemWow64DirectoryA");
    std::string wow64 = AskedFolder(getWow64);
    AddFolder(folders, wow64, "it is the 32-bit system folder");
    if (!wow64.empty() && sizeof(void*) == 4 && !WindowsFolder().empty())
        AddFolder(folders, WindowsFolder() + "\\Sysnative", "it is the system folder");
}

void AddProgramFilesFolders(std::vector<KnownFolder>& folders)
{
    const char* const names[] = {"ProgramFilesDir", "ProgramFilesDir (x86)", "ProgramW6432Dir",
                                 "CommonFilesDir",  "CommonFilesDir (x86)",  "CommonW6432Dir"};
    // The program's own view first (the only one before Windows XP), then both views of 64-bit Windows.
    for (REGSAM view :
         {static_cast<REGSAM>(0), static_cast<REGSAM>(KEY_WOW64_64KEY), static_cast<REGSAM>(KEY_WOW64_32KEY)}) {
        UniqueRegKey key;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion", 0, KEY_QUERY_VALUE | view,
                          key.put()) != ERROR_SUCCESS)
            continue;
        for (const char* name : names) {
            std::string folder;
            if (ReadRegistryString(key.get(), name, MAX_PATH, folder))
                AddFolder(folders, ExpandedText(folder), kProgramFilesFolder);
        }
    }
}

void AddProfileFolders(std::vector<KnownFolder>& folders)
{
    // Windows 9x has no userenv; its profiles lie in the Windows folder.
    UniqueLibrary userenv = LoadSystemLibrary("userenv.dll");
    using ProfileFolderFn = BOOL(WINAPI*)(LPSTR, LPDWORD);
    for (const char* name :
         {"GetProfilesDirectoryA", "GetAllUsersProfileDirectoryA", "GetDefaultUserProfileDirectoryA"}) {
        auto ask = GetProcAddressAs<ProfileFolderFn>(userenv.get(), name);
        char folder[MAX_PATH] = "";
        DWORD size = MAX_PATH;
        if (ask && ask(folder, &size))
            AddFolder(folders, folder, kProfileFolder);
    }
    using UserProfileFn = BOOL(WINAPI*)(HANDLE, LPSTR, LPDWORD);
    using OpenTokenFn = BOOL(WINAPI*)(HANDLE, DWORD, PHANDLE);
    auto askUser = GetProcAddressAs<UserProfileFn>(userenv.get(), "GetUserProfileDirectoryA");
    auto openToken = GetProcAddressAs<OpenTokenFn>(GetModuleHandleA("advapi32.dll"), "OpenProcessToken");
    UniqueHandle token;
    if (askUser && openToken && openToken(GetCurrentProcess(), TOKEN_QUERY, token.put())) {
        char folder[MAX_PATH] = "";
        DWORD size = MAX_PATH;
        if (askUser(token.get(), folder, &size))
            AddFolder(folders, folder, kProfileFolder);
    }
    for (const char* name : {"USERPROFILE", "ALLUSERSPROFILE", "PUBLIC"})
        AddFolder(folders, EnvironmentFolder(name), kProfileFolder);
    UniqueRegKey list;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList", 0,
                      KEY_QUERY_VALUE, list.put()) == ERROR_SUCCESS) {
        for (const char* name : {"ProfilesDirectory", "Public", "Default"}) {
            std::string folder;
            if (ReadRegistryString(list.get(), name, MAX_PATH, folder))
                AddFolder(folders, ExpandedText(folder), kProfileFolder);
        }
    }
}

bool StartsWithText(const std::string& text, const char* prefix)
{
    size_t n = lstrlenA(prefix);
    return text.size() >= n && ToUpperAnsi(text.substr(0, n)) == prefix;
}

// "\\?\X:\...", "\\.\X:\..." and "\\?\UNC\server\share" as plain paths; false for any other
// device path, which no product folder can be.
bool WithoutDevicePrefix(const std::string& path, std::string& plain)
{
    plain = path;
    if (StartsWithText(path, "\\\\?\\UNC\\")) {
        plain = "\\\\" + path.substr(8);
        return true;
    }
    if (!StartsWithText(path, "\\\\?\\") && !StartsWithText(path, "\\\\.\\"))
        return true;
    plain = path.substr(4);
    return plain.size() >= 2 && plain[1] == ':';
}

// "\\server\share" (or less): the levels after the leading "\\".
bool IsShareRoot(const std::string& path)
{
    if (path.compare(0, 2, "\\\\") != 0)
        return false;
    int levels = 0;
    size_t start = 2;
    while (start < path.size()) {
        size_t end = path.find('\\', start);
        if (end == std::string::npos)
            end = path.size();
        if (end > start)
            ++levels;
        start = end + 1;
    }
    return levels <= 2;
}

bool IsDriveRoot(const std::string& path) { return path.size() <= 3 && path.size() >= 2 && path[1] == ':'; }

// Whether `raw` may name a folder whose normalized last name is `lowerName`. Normalizing asks the
// file system about every level of a path, which under Wine costs milliseconds in folders like
// the system folder: it is left to the known folders whose spelling does not already rule them
// out. A short name, "." or ".." as the last level may stand for any name.
bool MayBeFolderNamed(const std::string& raw, const std::string& lowerName)
{
    size_t end = raw.find_last_not_of("\\/");
    if (end == std::string::npos)
        return true;
    size_t slash = raw.find_last_of("\\/", end);
    std::string name = raw.substr(slash == std::string::npos ? 0 : slash + 1,
                                  end - (slash == std::string::npos ? 0 : slash + 1) + 1);
    if (name == "." || name == ".." || name.find('~') != std::string::npos)
        return true;
    // The system drops trailing dots and spaces of a name.
    size_t kept = name.find_last_not_of(". ");
    if (kept == std::string::npos)
        return true;
    return ToLowerAnsi(name.substr(0, kept + 1)) == lowerName;
}
} // namespace

std::string UnsafeDestinationReason(const std::string& destination)
{
    std::string plain;
    if (!WithoutDevicePrefix(destination, plain))
        return "it is a device path";
    std::string path = NormalizeFolderPath(plain);
    if (path.empty())
        return "no destination is set";
    if (IsDriveRoot(path))
        return "it is the root of a drive";
    if (IsShareRoot(path))
        return "it is the root of a network share";
    std::vector<KnownFolder> folders;
    AddWindowsFolders(folders);
    AddProgramFilesFolders(folders);
    AddProfileFolders(folders);
    std::string key = ToLowerAnsi(path);
    const std::string lowerName = key.substr(key.find_last_of('\\') + 1);
    for (const KnownFolder& folder : folders)
        if (MayBeFolderNamed(folder.strPath, lowerName) && ToLowerAnsi(NormalizeFolderPath(folder.strPath)) == key)
            return folder.szWhy;
    return std::string();
}

DWORD Installer::RefuseUnsafeDestination()
{
    std::string why = UnsafeDestinationReason(m_strDestinationPath);
    if (why.empty())
        return 0;
    // Installing there would mix the product with the system, and removing it would empty them.
    m_log.Printf("Destination \"%s\" refused: %s\n", m_strDestinationPath.c_str(), why.c_str());
    AskRun(FormatResourceString(IDS_UNSAFE_DESTINATION, m_strDestinationPath.c_str()), MB_OK, MB_ICONERROR, 0,
           IDS_UNSAFE_DESTINATION);
    return ERROR_BAD_ARGUMENTS;
}
