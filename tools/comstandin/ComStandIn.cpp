// Stands in for a COM module (an OCX, a COM DLL). Registering it sets the value named by its own
// file name (in small letters) under HKLM\Software\Morvalen\Tests\ComStandIn to its full path, as
// a class registration names the file that serves it, and counts the registrations in the value
// "<name> registrations"; unregistering deletes the path value. A file "<its own path>.fail"
// beside it makes both entry points fail with the HRESULT written in it (hexadecimal), so that
// regsvr32 ends with its failure code.
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {
const char kMarkKey[] = "Software\\Morvalen\\Tests\\ComStandIn";

HINSTANCE s_hSelf = nullptr;

std::string OwnPath()
{
    char path[MAX_PATH] = "";
    DWORD n = GetModuleFileNameA(s_hSelf, path, MAX_PATH);
    return n && n < MAX_PATH ? std::string(path, n) : std::string();
}

std::string MarkName(const std::string& path)
{
    std::string name = path.substr(path.find_last_of('\\') + 1);
    for (char& c : name)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return name;
}

// The result the marker file asks for, or S_OK without one.
HRESULT ChosenResult(const std::string& path)
{
    HANDLE file = CreateFileA((path + ".fail").c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return S_OK;
    char text[32] = "";
    DWORD read = 0;
    ReadFile(file, text, sizeof text - 1, &read, nullptr);
    CloseHandle(file);
    text[read] = '\0';
    HRESULT result = static_cast<HRESULT>(std::strtoul(text, nullptr, 16));
    return result ? result : E_FAIL;
}

HRESULT Mark(bool registering)
{
    const std::string path = OwnPath();
    if (path.empty())
        return E_UNEXPECTED;
    if (HRESULT chosen = ChosenResult(path))
        return chosen;
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, kMarkKey, 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return E_FAIL;
    const std::string name = MarkName(path);
    LONG rc = ERROR_SUCCESS;
    if (registering) {
        rc = RegSetValueExA(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                            static_cast<DWORD>(path.size() + 1));
        const std::string counter = name + " registrations";
        DWORD count = 0, size = sizeof count, type = 0;
        if (RegQueryValueExA(key, counter.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&count), &size) !=
                ERROR_SUCCESS ||
            type != REG_DWORD)
            count = 0;
        ++count;
        if (rc == ERROR_SUCCESS)
            rc = RegSetValueExA(key, counter.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&count),
                                sizeof count);
    } else {
        rc = RegDeleteValueA(key, name.c_str());
        if (rc == ERROR_FILE_NOT_FOUND)
            rc = ERROR_SUCCESS;
    }
    RegCloseKey(key);
    return rc == ERROR_SUCCESS ? S_OK : E_FAIL;
}
} // namespace

extern "C" {

BOOL WINAPI DllMain(HINSTANCE self, DWORD reason, LPVOID) noexcept
{
    if (reason == DLL_PROCESS_ATTACH)
        s_hSelf = self;
    return TRUE;
}

__declspec(dllexport) HRESULT WINAPI DllRegisterServer() noexcept { return Mark(true); }

__declspec(dllexport) HRESULT WINAPI DllUnregisterServer() noexcept { return Mark(false); }

} // extern "C"
