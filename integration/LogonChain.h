#pragma once
#include <windows.h>

#include <functional>
#include <optional>
#include <string>

class SetupLog;

// What a GINA name in the registry stands for; names are compared without regard to case.
enum class GinaKind {
    kLoader,  // the product's own loader, under either of its names
    kSystem,  // the system's own GINA
    kForeign, // another program's
};
GinaKind ClassifyGina(const std::string& name);

// The GINA that taking the loader out of the chain puts back in place, given the current one
// and the recorded previous one ("" when none is recorded); nothing when a foreign GINA stays.
std::optional<std::string> GinaToRestore(const std::string& current, const std::string& previous);

// XP and 2003 keep Fast User Switching only while Winlogon finds no GinaDLL value at all.
bool RestoresSystemGinaByDeletion(unsigned long major, unsigned long minor);

// A name without the double quotes around it, when it has both.
std::string UnquotedGinaName(const std::string& name);

// One registry value as it stood, so that a failed run can put it back byte for byte.
struct SavedRegistryValue {
    bool bExisted = false;
    DWORD dwType = 0;
    std::string strData;
};

// The setup program's side of the logon chain: the product's loader in front of the GINA
// that was active before it, recorded in the product's own key. Nothing here stops a run: a
// registry value that cannot be read counts as missing, a write that fails leaves the old one.
class LogonChain {
public:
    static const char kWinlogonKey[];
    static const char kGinaValue[];
    static const char kProductKey[];
    static const char kPrevGinaValue[];
    static const char kSystemGina[];
    static const char* const kLoaderNames[2];

    // `systemFolder` empty: the loader files are left alone and no previous GINA is checked.
    LogonChain(SetupLog& log, unsigned long osMajor, unsigned long osMinor, std::string systemFolder);
    // The chain of the running system, its version as the record knows it.
    static LogonChain OfThisSystem(SetupLog& log, unsigned long osMajor, unsigned long osMinor);

    // No previous GINA is recorded and another program's GINA is in place.
    bool CheckForeignGina();
    // Puts the GINA before the loader (or the system's) back, forgets it and deletes the loader
    // files. `beforeDeleting` is handed each loader file that exists before it goes; false keeps
    // the file. Always succeeds.
    bool RemoveGinaChain(const std::function<bool(const std::string& file)>& beforeDeleting = nullptr);
    bool SetGinaDll(const std::string& name);

    // "" when none is recorded; an empty value or one that is not REG_SZ is deleted.
    std::string ReadPrevGina();
    // "msgina.dll" when the value is missing or empty.
    std::string ReadGinaDll();
    bool DeletePrevGina();

    // A value as it stands, and putting it back as it stood.
    static SavedRegistryValue SaveValue(const char* key, const char* value);
    // ERROR_SUCCESS, else the registry's error.
    static LONG RestoreValue(const char* key, const char* value, const SavedRegistryValue& saved);

    const std::string& SystemFolder() const { return m_strSystemFolder; }

private:
    void LogValues(const std::string& previous, const std::string& current);

    SetupLog& m_log;
    unsigned long m_nOsMajor;
    unsigned long m_nOsMinor;
    std::string m_strSystemFolder;
};
