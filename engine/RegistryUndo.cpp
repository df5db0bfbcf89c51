#include "engine/RegistryUndo.h"

#include "engine/Installer.h"

namespace {
bool IsWithin(const std::string& key, const std::string& tree)
{
    return key.size() > tree.size() && key[tree.size()] == '\\' &&
           CompareStringA(LOCALE_SYSTEM_DEFAULT, NORM_IGNORECASE, key.data(), static_cast<int>(tree.size()),
                          tree.data(), static_cast<int>(tree.size())) == CSTR_EQUAL;
}

bool SameKey(const std::string& a, const std::string& b) { return lstrcmpiA(a.c_str(), b.c_str()) == 0; }

void JournalValues(RunJournal& journal, HKEY key, const std::string& rootName, const std::string& path)
{
    for (DWORD index = 0;; ++index) {
        char name[16384];
        DWORD nameLength = sizeof name, type = 0, size = 0;
        if (RegEnumValueA(key, index, name, &nameLength, nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
            return;
        std::string data(size, '\0');
        nameLength = sizeof name;
        if (RegEnumValueA(key, index, name, &nameLength, nullptr, &type,
                          reinterpret_cast<BYTE*>(data.empty() ? nullptr : &data[0]), &size) != ERROR_SUCCESS)
            continue;
        data.resize(size);
        journal.RegistryValue(rootName, path, std::string(name, nameLength), type, data);
    }
}

void JournalTree(RunJournal& journal, HKEY key, const std::string& rootName, const std::string& path)
{
    journal.RegistryKey(rootName, path, true);
    JournalValues(journal, key, rootName, path);
    for (DWORD index = 0;; ++index) {
        char name[256];
        DWORD length = sizeof name;
        if (RegEnumKeyExA(key, index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            return;
        UniqueRegKey child;
        if (RegOpenKeyExA(key, name, 0, KEY_READ, child.put()) == ERROR_SUCCESS)
            JournalTree(journal, child.get(), rootName, path + "\\" + name);
    }
}

bool DeleteTree(HKEY root, const std::string& path)
{
    UniqueRegKey key;
    LONG rc = RegOpenKeyExA(root, path.c_str(), 0, KEY_ALL_ACCESS, key.put());
    if (rc == ERROR_FILE_NOT_FOUND)
        return true;
    if (rc != ERROR_SUCCESS || !DeleteRegistrySubkeys(key.get()))
        return false;
    key.reset();
    return RegDeleteKeyA(root, path.c_str()) == ERROR_SUCCESS;
}

bool SetValue(HKEY root, const JournalContents::Value& value)
{
    UniqueRegKey key;
    if (RegCreateKeyExA(root, value.strKey.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                        key.put(), nullptr) != ERROR_SUCCESS)
        return false;
    const char* name = value.strName.empty() ? nullptr : value.strName.c_str();
    if (!value.bExisted) {
        LONG rc = RegDeleteValueA(key.get(), name);
        return rc == ERROR_SUCCESS || rc == ERROR_FILE_NOT_FOUND;
    }
    return RegSetValueExA(key.get(), name, 0, value.dwType, reinterpret_cast<const BYTE*>(value.strData.data()),
                          static_cast<DWORD>(value.strData.size())) == ERROR_SUCCESS;
}
} // namespace

void JournalRegistryTree(RunJournal& journal, const std::string& rootName, const std::string& key)
{
    HKEY root = RegistryRootFromName(rootName.c_str());
    UniqueRegKey opened;
    if (!root || RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, opened.put()) != ERROR_SUCCESS) {
        journal.RegistryKey(rootName, key, false);
        return;
    }
    JournalTree(journal, opened.get(), rootName, key);
}

void JournalRegistryValue(RunJournal& journal, const std::string& rootName, const std::string& key,
                          const std::string& name)
{
    HKEY root = RegistryRootFromName(rootName.c_str());
    UniqueRegKey opened;
    DWORD type = 0, size = 0;
    if (!root || RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, opened.put()) != ERROR_SUCCESS ||
        RegQueryValueExA(opened.get(), name.empty() ? nullptr : name.c_str(), nullptr, &type, nullptr, &size) !=
            ERROR_SUCCESS) {
        journal.RegistryValueMissing(rootName, key, name);
        return;
    }
    std::string data(size, '\0');
    RegQueryValueExA(opened.get(), name.empty() ? nullptr : name.c_str(), nullptr, &type,
                     reinterpret_cast<BYTE*>(data.empty() ? nullptr : &data[0]), &size);
    data.resize(size);
    journal.RegistryValue(rootName, key, name, type, data);
}

void RestoreJournalledRegistry(const JournalContents& contents, std::vector<std::string>& logLines)
{
    // A tree is a key line not inside an earlier one: it goes back to exactly what was listed.
    std::vector<const JournalContents::Key*> trees;
    for (const JournalContents::Key& key : contents.keys) {
        bool inner = false;
        for (const JournalContents::Key* tree : trees)
            inner = inner || (SameKey(tree->strRoot, key.strRoot) && IsWithin(key.strKey, tree->strKey));
        if (!inner)
            trees.push_back(&key);
    }
    for (const JournalContents::Key* tree : trees) {
        HKEY root = RegistryRootFromName(tree->strRoot.c_str());
        if (!root)
            continue;
        bool ok = DeleteTree(root, tree->strKey);
        for (const JournalContents::Key& key : contents.keys) {
            if (!key.bExisted || !SameKey(key.strRoot, tree->strRoot) ||
                !(SameKey(key.strKey, tree->strKey) || IsWithin(key.strKey, tree->strKey)))
                continue;
            UniqueRegKey created;
            LONG rc = RegCreateKeyExA(root, key.strKey.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                                      nullptr, created.put(), nullptr);
            ok = rc == ERROR_SUCCESS && ok;
        }
        logLines.push_back(std::string(ok ? "restored" : "FAILED to restore") + " the registry key " + tree->strRoot +
                           "\\" + tree->strKey);
    }
    for (const JournalContents::Value& value : contents.values) {
        HKEY root = RegistryRootFromName(value.strRoot.c_str());
        if (!root)
            continue;
        bool inTree = false;
        for (const JournalContents::Key* tree : trees)
            inTree = inTree || (SameKey(tree->strRoot, value.strRoot) &&
                                (SameKey(value.strKey, tree->strKey) || IsWithin(value.strKey, tree->strKey)));
        // A value of a tree that did not exist is not put back.
        bool ok = SetValue(root, value);
        if (!inTree)
            logLines.push_back(std::string(ok ? "restored" : "FAILED to restore") + " the registry value " +
                               value.strRoot + "\\" + value.strKey + "\\" + value.strName);
    }
}
