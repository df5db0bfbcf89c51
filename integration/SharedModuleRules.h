#pragma once
#include <windows.h>

#include <array>
#include <string>
#include <vector>

// The text rules of the machine-wide list of shared modules: under the module's key, "Location"
// lists every folder that holds an installed copy, each with its drive and trailing backslash
// and followed by ";". Entries are compared as plain text, case-sensitively.
namespace modules {

const char kModulesKey[] = "Software\\Morvalen\\Windows\\Setup\\Modules";
const char kLocationValue[] = "Location";
const char kRunOnceKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce";
// A command line's room, its terminating zero included.
const size_t kCommandRoom = MAX_PATH;
const size_t kFolderRoom = MAX_PATH - 1;

struct ModulePath {
    std::string strFolder; // with its trailing backslash
    std::string strName;   // file name with extension
};
// False when the path has no folder, no file name, or a folder longer than a folder may be.
bool SplitModulePath(const std::string& path, ModulePath& parts);
// The module's key below HKEY_LOCAL_MACHINE: one per file name, whatever folder it lies in.
std::string ModuleKeyOf(const std::string& fileName);

// The text of a stored value: its bytes up to the first zero, whatever its type says.
std::string LocationText(const BYTE* data, size_t size);
// The entries of the list in order; text after the last ";" counts as one too.
std::vector<std::string> LocationEntries(const std::string& text);
bool IsListed(const std::string& text, const std::string& folder);
// The list with `folder` added at its end (a list that lost its last ";" gets it back first);
// a folder already listed is not added again.
std::string WithFolder(const std::string& text, const std::string& folder);
// The list without the first entry that is `folder`; false (and `text` unchanged) when it has none.
bool WithoutFolder(const std::string& text, const std::string& folder, std::string& result);
// An entry that can name a folder: "X:\..." or "\\server\...", ending in a backslash, without
// control characters or characters no path may hold. Anything else is garbage.
bool IsFolderEntry(const std::string& entry);

// How RegSvr32.exe's exit codes are written to the log.
const char* RegSvr32ExitText(DWORD code);
// Complete command lines; empty when one would not fit its room.
std::string RegisterCommand(const std::string& systemFolder, const std::string& modulePath);
std::string UnregisterCommand(const std::string& systemFolder, const std::string& modulePath);

// A RunOnce value name for `modulePath`: the module path's characters added, in order, to the
// drawn byte at their position modulo 8 (kept to 8 bits), written as 16 upper-case hex digits.
std::string RunOnceValueName(const std::string& modulePath, const std::array<unsigned char, 8>& drawn);

} // namespace modules
