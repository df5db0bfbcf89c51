#include "Registry.h"

#include "testdriver/TextEncoding.h"
#include "testdriver/UniqueHandle.h"

namespace e2e {

using testdriver::UniqueRegistryKey;
using testdriver::Utf8ToWide;
using testdriver::WideToUtf8;

namespace {

// The tests are built with the programs they test, so the test's own bitness names the view.
const REGSAM kProgramView = sizeof(void*) == 4 ? KEY_WOW64_32KEY : KEY_WOW64_64KEY;

UniqueRegistryKey OpenKey(HKEY root, const std::string& subkey, REGSAM access)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, Utf8ToWide(subkey).c_str(), 0, access | kProgramView, &key) != ERROR_SUCCESS)
        return UniqueRegistryKey();
    return UniqueRegistryKey(key);
}

UniqueRegistryKey CreateKey(HKEY root, const std::string& subkey)
{
    HKEY key = nullptr;
    if (RegCreateKeyExW(root, Utf8ToWide(subkey).c_str(), 0, nullptr, 0, KEY_WRITE | kProgramView, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
        return UniqueRegistryKey();
    return UniqueRegistryKey(key);
}

// RegDeleteKeyExW (the one that honours the view) is missing before XP x64; plain deletion then.
LONG DeleteKey(HKEY parent, const std::wstring& name)
{
    using DeleteKeyEx = LONG(WINAPI*)(HKEY, LPCWSTR, REGSAM, DWORD);
    static const DeleteKeyEx deleteKeyEx = reinterpret_cast<DeleteKeyEx>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("advapi32.dll"), "RegDeleteKeyExW")));
    return deleteKeyEx ? deleteKeyEx(parent, name.c_str(), kProgramView, 0) : RegDeleteKeyW(parent, name.c_str());
}

bool DeleteChildren(HKEY key)
{
    for (;;) {
        wchar_t name[256];
        DWORD length = 256;
        LONG status = RegEnumKeyExW(key, 0, name, &length, nullptr, nullptr, nullptr, nullptr);
        if (status == ERROR_NO_MORE_ITEMS)
            return true;
        if (status != ERROR_SUCCESS)
            return false;
        HKEY child = nullptr;
        if (RegOpenKeyExW(key, name, 0, KEY_READ | KEY_WRITE | kProgramView, &child) != ERROR_SUCCESS)
            return false;
        UniqueRegistryKey owned(child);
        if (!DeleteChildren(child))
            return false;
        owned.reset();
        if (DeleteKey(key, name) != ERROR_SUCCESS)
            return false;
    }
}

}  // namespace

std::optional<std::string> ReadRegistryString(HKEY root, const std::string& subkey, const std::string& value)
{
    UniqueRegistryKey key = OpenKey(root, subkey, KEY_QUERY_VALUE);
    if (!key)
        return std::nullopt;
    const std::wstring name = Utf8ToWide(value);
    DWORD type = 0;
    DWORD size = 0;
    if (RegQueryValueExW(key.get(), name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
        (type != REG_SZ && type != REG_EXPAND_SZ && type != REG_MULTI_SZ))
        return std::nullopt;
    std::wstring data(size / sizeof(wchar_t) + 1, L'\0');
    size = static_cast<DWORD>(data.size() * sizeof(wchar_t));
    if (RegQueryValueExW(key.get(), name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&data[0]), &size) !=
        ERROR_SUCCESS)
        return std::nullopt;
    data.resize(size / sizeof(wchar_t));
    // One terminator goes; a multi-string keeps its inner ones.
    if (!data.empty() && data.back() == L'\0')
        data.pop_back();
    return WideToUtf8(data);
}

std::optional<DWORD> ReadRegistryDword(HKEY root, const std::string& subkey, const std::string& value)
{
    UniqueRegistryKey key = OpenKey(root, subkey, KEY_QUERY_VALUE);
    if (!key)
        return std::nullopt;
    DWORD type = 0;
    DWORD data = 0;
    DWORD size = sizeof data;
    if (RegQueryValueExW(key.get(), Utf8ToWide(value).c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&data),
                         &size) != ERROR_SUCCESS ||
        type != REG_DWORD)
        return std::nullopt;
    return data;
}

bool RegistryKeyExists(HKEY root, const std::string& subkey) { return static_cast<bool>(OpenKey(root, subkey, KEY_READ)); }

bool RegistryValueExists(HKEY root, const std::string& subkey, const std::string& value)
{
    UniqueRegistryKey key = OpenKey(root, subkey, KEY_QUERY_VALUE);
    return key && RegQueryValueExW(key.get(), Utf8ToWide(value).c_str(), nullptr, nullptr, nullptr, nullptr) ==
                      ERROR_SUCCESS;
}

std::vector<std::string> RegistrySubkeys(HKEY root, const std::string& subkey)
{
    std::vector<std::string> names;
    UniqueRegistryKey key = OpenKey(root, subkey, KEY_READ);
    for (DWORD i = 0; key; ++i) {
        wchar_t name[256];
        DWORD length = 256;
        if (RegEnumKeyExW(key.get(), i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        names.push_back(WideToUtf8(std::wstring(name, length)));
    }
    return names;
}

std::vector<std::string> RegistryValueNames(HKEY root, const std::string& subkey)
{
    std::vector<std::string> names;
    UniqueRegistryKey key = OpenKey(root, subkey, KEY_READ);
    for (DWORD i = 0; key; ++i) {
        wchar_t name[16384];
        DWORD length = 16384;
        if (RegEnumValueW(key.get(), i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        names.push_back(WideToUtf8(std::wstring(name, length)));
    }
    return names;
}

bool WriteRegistryString(HKEY root, const std::string& subkey, const std::string& value, const std::string& data)
{
    UniqueRegistryKey key = CreateKey(root, subkey);
    const std::wstring wide = Utf8ToWide(data);
    return key && RegSetValueExW(key.get(), Utf8ToWide(value).c_str(), 0, REG_SZ,
                                 reinterpret_cast<const BYTE*>(wide.c_str()),
                                 static_cast<DWORD>((wide.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
}

bool WriteRegistryDword(HKEY root, const std::string& subkey, const std::string& value, DWORD data)
{
    UniqueRegistryKey key = CreateKey(root, subkey);
    return key && RegSetValueExW(key.get(), Utf8ToWide(value).c_str(), 0, REG_DWORD,
                                 reinterpret_cast<const BYTE*>(&data), sizeof data) == ERROR_SUCCESS;
}

bool DeleteRegistryTree(HKEY root, const std::string& subkey)
{
    if (subkey.empty())
        return false;  // never the whole root
    {
        UniqueRegistryKey key = OpenKey(root, subkey, KEY_READ | KEY_WRITE);
        if (!key)
            return !RegistryKeyExists(root, subkey);
        if (!DeleteChildren(key.get()))
            return false;
    }
    std::string parentPath;
    std::string name = subkey;
    const size_t slash = subkey.rfind('\\');
    if (slash != std::string::npos) {
        parentPath = subkey.substr(0, slash);
        name = subkey.substr(slash + 1);
    }
    UniqueRegistryKey parent;
    HKEY parentKey = root;
    if (!parentPath.empty()) {
        parent = OpenKey(root, parentPath, KEY_READ | KEY_WRITE);
        if (!parent)
            return false;
        parentKey = parent.get();
    }
    return DeleteKey(parentKey, Utf8ToWide(name)) == ERROR_SUCCESS || !RegistryKeyExists(root, subkey);
}

}  // namespace e2e
