/*
 * Takes the product's logon loader out of the Winlogon GINA chain and puts back the GINA that
 * stood behind it. RemoveGinaChain reads the recorded previous GINA and the current one, lets
 * GinaToRestore choose what to write, then deletes the record and finally the loader files.
 * SaveValue and RestoreValue carry a registry value with its type and exact bytes, and the readers
 * build on SaveValue. The registry is changed before the files are deleted.
 */
#include "integration/LogonChain.h"

#include "base/Handles.h"
#include "base/Paths.h"
#include "base/SetupLog.h"
#include "base/SystemLibrary.h"

#include <vector>

const char LogonChain::kWinlogonKey[] = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon";
const char LogonChain::kGinaValue[] = "GinaDLL";
const char LogonChain::kProductKey[] = "SOFTWARE\\Morvalen\\IP-Kov";
const char LogonChain::kPrevGinaValue[] = "PrevGina";
const char LogonChain::kSystemGina[] = "msgina.dll";
// Both spellings count as the loader when a GINA is classified, and both files are deleted on
// removal.
const char* const LogonChain::kLoaderNames[2] = {"load_kov.dll", "load-kov.dll"};

namespace {
// Compares whole names without regard to case: "MSGINA.DLL" matches "msgina.dll", but a name with
// a folder in front does not.
bool SameName(const std::string& a, const char* b) { return lstrcmpiA(a.c_str(), b) == 0; }

// The text of a string value up to its first zero.
std::string TextOf(const SavedRegistryValue& value) { return std::string(value.strData.c_str()); }

} // namespace

GinaKind ClassifyGina(const std::string& name)
{
    for (const char* loader : LogonChain::kLoaderNames)
        if (SameName(name, loader))
            return GinaKind::kLoader;
    if (SameName(name, LogonChain::kSystemGina))
        return GinaKind::kSystem;
    return GinaKind::kForeign;
}

// An empty optional means that the current value must not be touched: it belongs to another
// product. With "load_kov.dll" current and "other.dll" recorded the answer is "other.dll"; with
// nothing recorded it is "msgina.dll".
std::optional<std::string> GinaToRestore(const std::string& current, const std::string& previous)
{
    switch (ClassifyGina(current)) {
    case GinaKind::kLoader:
        // A loader that chains to nothing recorded had the system's GINA behind it.
        return previous.empty() ? std::string(LogonChain::kSystemGina) : previous;
    case GinaKind::kSystem:
        return std::string(LogonChain::kSystemGina);
    case GinaKind::kForeign:
        break;
    }
    return std::nullopt;
}

// On these versions the system's GINA is restored by having no value at all: 5.1 gives true, while
// 4.0 and 5.0 give false and get the name written out.
bool RestoresSystemGinaByDeletion(unsigned long major, unsigned long minor) { return major >= 5 && minor != 0; }

std::string UnquotedGinaName(const std::string& name)
{
    // The size test keeps a lone quote from counting as both the opening and the closing one. Only
    // one pair is taken off, so the 8 characters of "my.dll" with its quotes become 6.
    if (name.size() >= 2 && name.front() == '"' && name.back() == '"')
        return name.substr(1, name.size() - 2);
    return name;
}

// An empty system folder is allowed: SetGinaDll then skips its check for the file, and
// RemoveGinaChain deletes no loader files.
LogonChain::LogonChain(SetupLog& log, unsigned long osMajor, unsigned long osMinor, std::string systemFolder)
    : m_log(log), m_nOsMajor(osMajor), m_nOsMinor(osMinor), m_strSystemFolder(std::move(systemFolder))
{
}

LogonChain LogonChain::OfThisSystem(SetupLog& log, unsigned long osMajor, unsigned long osMinor)
{
    const std::string folder = ::SystemFolder();
    if (folder.empty())
        log.Printf("Can't get the system folder (error %lu): the logon loader files stay\n",
                   static_cast<unsigned long>(GetLastError()));
    return LogonChain(log, osMajor, osMinor, folder);
}

// bExisted stays false when the value is absent, when the key or value cannot be read, and when
// the value keeps growing through four attempts.
SavedRegistryValue LogonChain::SaveValue(const char* keyName, const char* valueName)
{
    SavedRegistryValue saved;
    UniqueRegKey key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, keyName, 0, KEY_QUERY_VALUE, key.put()) != ERROR_SUCCESS)
        return saved;
    for (int attempt = 0; attempt < 4; ++attempt) {
        DWORD type = 0, size = 0;
        if (RegQueryValueExA(key.get(), valueName, nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
            return saved;
        // The spare byte keeps the buffer non-empty even for a value of size zero.
        std::vector<char> data(size + 1, 0);
        LONG rc = RegQueryValueExA(key.get(), valueName, nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size);
        if (rc == ERROR_MORE_DATA)
            continue; // it grew in between
        if (rc != ERROR_SUCCESS)
            return saved;
        saved.bExisted = true;
        saved.dwType = type;
        // Keeps the bytes as stored, with any closing zero: "msgina.dll" as REG_SZ normally takes
        // 11. RestoreValue can so write back the same data, while TextOf cuts at the zero.
        saved.strData.assign(data.data(), size);
        return saved;
    }
    return saved;
}

LONG LogonChain::RestoreValue(const char* keyName, const char* valueName, const SavedRegistryValue& saved)
{
    UniqueRegKey key;
    // The key is created only when there is a value to put into it; undoing a value that never
    // existed must not leave a new key behind.
    LONG rc = saved.bExisted ? RegCreateKeyExA(HKEY_LOCAL_MACHINE, keyName, 0, nullptr, REG_OPTION_NON_VOLATILE,
                                               KEY_SET_VALUE, nullptr, key.put(), nullptr)
                             : RegOpenKeyExA(HKEY_LOCAL_MACHINE, keyName, 0, KEY_SET_VALUE, key.put());
    if (rc == ERROR_FILE_NOT_FOUND && !saved.bExisted)
        return ERROR_SUCCESS; // no key, so no value either
    if (rc != ERROR_SUCCESS)
        return rc;
    if (!saved.bExisted) {
        rc = RegDeleteValueA(key.get(), valueName);
        return rc == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : rc;
    }
    return RegSetValueExA(key.get(), valueName, 0, saved.dwType, reinterpret_cast<const BYTE*>(saved.strData.data()),
                          static_cast<DWORD>(saved.strData.size()));
}

// Reading can also write: a record that is empty or not a REG_SZ is deleted here and reported as
// no previous GINA.
std::string LogonChain::ReadPrevGina()
{
    SavedRegistryValue value = SaveValue(kProductKey, kPrevGinaValue);
    if (!value.bExisted)
        return std::string();
    std::string name = value.dwType == REG_SZ ? TextOf(value) : std::string();
    if (name.empty())
        DeletePrevGina(); // names nothing: no later run may take it for a chain
    return name;
}

std::string LogonChain::ReadGinaDll()
{
    SavedRegistryValue value = SaveValue(kWinlogonKey, kGinaValue);
    std::string name = value.bExisted && (value.dwType == REG_SZ || value.dwType == REG_EXPAND_SZ) ? TextOf(value)
                                                                                                   : std::string();
    // A missing or empty value means that Windows uses its own GINA, so callers never get an empty
    // name.
    return name.empty() ? std::string(kSystemGina) : name;
}

// False also when there was nothing to delete, so it does not by itself mean a failure.
bool LogonChain::DeletePrevGina()
{
    UniqueRegKey key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kProductKey, 0, KEY_SET_VALUE, key.put()) != ERROR_SUCCESS)
        return false;
    return RegDeleteValueA(key.get(), kPrevGinaValue) == ERROR_SUCCESS;
}

// True only when no previous GINA is recorded and the current one is neither the loader nor the
// system's.
bool LogonChain::CheckForeignGina()
{
    std::string previous = ReadPrevGina();
    return previous.empty() && ClassifyGina(ReadGinaDll()) == GinaKind::kForeign;
}

bool LogonChain::SetGinaDll(const std::string& requested)
{
    std::string name = requested.empty() ? std::string(kSystemGina) : requested;
    // A GINA that Winlogon cannot load would block logging on, so a name whose file is missing is
    // replaced by the system's.
    if (!SameName(name, kSystemGina) && !m_strSystemFolder.empty() &&
        !IsExistingFile(JoinPath(m_strSystemFolder, UnquotedGinaName(name)))) {
        m_log.Printf("Warning : gina \"%s\" not exist!\nassign default value - \"%s\".\n", name.c_str(), kSystemGina);
        name = kSystemGina;
    }
    UniqueRegKey key;
    LONG rc = RegCreateKeyExA(HKEY_LOCAL_MACHINE, kWinlogonKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE,
                              nullptr, key.put(), nullptr);
    if (rc != ERROR_SUCCESS) {
        m_log.Printf("Can't open HKLM\\%s for writing (error %ld)\n", kWinlogonKey, static_cast<long>(rc));
        return false;
    }
    // Tested after the replacement above, so a fallback to the system's GINA takes this way too.
    if (SameName(name, kSystemGina) && RestoresSystemGinaByDeletion(m_nOsMajor, m_nOsMinor)) {
        rc = RegDeleteValueA(key.get(), kGinaValue);
        if (rc == ERROR_SUCCESS)
            m_log.Write("Restore FUS\n");
        else if (rc != ERROR_FILE_NOT_FOUND)
            m_log.Printf("Can't delete %s (error %ld)\n", kGinaValue, static_cast<long>(rc));
        // False also when the value was already absent, a case that is not logged as an error.
        return rc == ERROR_SUCCESS;
    }
    // The size includes the closing zero, as REG_SZ data requires.
    rc = RegSetValueExA(key.get(), kGinaValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(name.c_str()),
                        static_cast<DWORD>(name.size() + 1));
    if (rc != ERROR_SUCCESS)
        m_log.Printf("Can't set %s to \"%s\" (error %ld)\n", kGinaValue, name.c_str(), static_cast<long>(rc));
    return rc == ERROR_SUCCESS;
}

void LogonChain::LogValues(const std::string& previous, const std::string& current)
{
    if (previous.empty())
        m_log.Write("PrevGina = (none)\n");
    else
        m_log.Printf("PrevGina = \"%s\"\n", previous.c_str());
    m_log.Printf("GinaDLL  = \"%s\"\n", current.c_str());
}

bool LogonChain::RemoveGinaChain(const std::function<bool(const std::string& file)>& beforeDeleting)
{
    m_log.Write("RemoveGina\n");
    LogIndent indent(m_log);
    std::string previous = ReadPrevGina();
    std::string current = ReadGinaDll();
    LogValues(previous, current);

    if (std::optional<std::string> restored = GinaToRestore(current, previous))
        SetGinaDll(*restored);
    // Must follow the choice above, which needs the recorded name.
    DeletePrevGina();

    m_log.Printf("Gina remove operation %s, regkeys after processing:\n", "succeed");
    // Read again from the registry, so that the log shows what is really there now and not what
    // was intended.
    previous = ReadPrevGina();
    current = ReadGinaDll();
    LogValues(previous, current);

    if (!m_strSystemFolder.empty()) {
        for (const char* loader : kLoaderNames) {
            std::string file = JoinPath(m_strSystemFolder, loader);
            bool deleted = false;
            // The callback is asked only about files that exist, and its false keeps the file.
            // Without a callback the file is deleted at once.
            if (IsExistingFile(file) && (!beforeDeleting || beforeDeleting(file)))
                deleted = DeleteFileA(file.c_str()) != FALSE;
            // Result 0 covers a file that was absent, one the callback kept and one that could not
            // be deleted.
            m_log.Printf("Deleting GINA - %s\n result - %d\n", file.c_str(), deleted ? 1 : 0);
        }
    }
    return true;
}
