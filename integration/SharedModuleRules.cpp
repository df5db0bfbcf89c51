/*
 * Works out the texts for registering shared modules without touching the registry or the disk:
 * splitting a module's path, editing its ";"-separated folder list, and building RegSvr32 command
 * lines and RunOnce value names. The list functions share FindEntry, so adding and removing agree
 * on what counts as the same folder. Failure is told by false or an empty string, which the caller
 * must test before using the result.
 */
#include "integration/SharedModuleRules.h"

#include <cstdio>
#include <cstring>

namespace modules {

bool SplitModulePath(const std::string& path, ModulePath& parts)
{
    // "C:\Windows\a.ocx" splits after position 10 into "C:\Windows\" and "a.ocx". A path whose
    // last separator is its first character is refused, and on refusal the parts stay untouched.
    const size_t slash = path.find_last_of("\\/");
    if (slash == std::string::npos || slash == 0 || slash + 1 >= path.size() || slash + 1 > kFolderRoom)
        return false;
    parts.strFolder = path.substr(0, slash + 1);
    parts.strName = path.substr(slash + 1);
    return true;
}

std::string ModuleKeyOf(const std::string& fileName) { return std::string(kModulesKey) + "\\" + fileName; }

std::string LocationText(const BYTE* data, size_t size)
{
    if (!data)
        return std::string();
    // Stored text need not end in a zero; without one all the bytes count.
    const void* zero = std::memchr(data, 0, size);
    const size_t length = zero ? static_cast<size_t>(static_cast<const BYTE*>(zero) - data) : size;
    return std::string(reinterpret_cast<const char*>(data), length);
}

std::vector<std::string> LocationEntries(const std::string& text)
{
    std::vector<std::string> entries;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(';', start);
        if (end == std::string::npos)
            end = text.size();
        // Empty entries are dropped, so "C:\A\;;C:\B\;" gives two folders.
        if (end > start)
            entries.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return entries;
}

namespace {
// Where the entry that is `folder` starts and how much text it takes with its ";"; npos when none.
size_t FindEntry(const std::string& text, const std::string& folder, size_t& length)
{
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(';', start);
        if (end == std::string::npos)
            end = text.size();
        // The whole entry must match: "C:\A\" is not found in "C:\A\B\;".
        if (end - start == folder.size() && text.compare(start, folder.size(), folder) == 0) {
            // In "C:\A\;C:\B\" the first folder takes 6 characters with its ";", the last only 5,
            // as nothing follows it.
            length = end - start + (end < text.size() ? 1 : 0);
            return start;
        }
        start = end + 1;
    }
    return std::string::npos;
}
} // namespace

bool IsListed(const std::string& text, const std::string& folder)
{
    size_t length = 0;
    return !folder.empty() && FindEntry(text, folder, length) != std::string::npos;
}

std::string WithFolder(const std::string& text, const std::string& folder)
{
    if (IsListed(text, folder))
        return text;
    std::string result = text;
    // Without this, "C:\A\" and "C:\B\" would run together into one entry; with it they become
    // "C:\A\;C:\B\;".
    if (!result.empty() && result.back() != ';')
        result += ';';
    return result + folder + ";";
}

bool WithoutFolder(const std::string& text, const std::string& folder, std::string& result)
{
    size_t length = 0;
    // An empty folder is turned away first, because it would match the empty entry in ";;".
    const size_t at = folder.empty() ? std::string::npos : FindEntry(text, folder, length);
    if (at == std::string::npos)
        return false;
    result = text;
    result.erase(at, length);
    return true;
}

bool IsFolderEntry(const std::string& entry)
{
    if (entry.size() < 3 || entry.back() != '\\')
        return false;
    const unsigned char first = static_cast<unsigned char>(entry[0]);
    // Setting bit 0x20 turns an upper-case letter into its lower-case form, so one range covers
    // both.
    const bool drive = ((first | 0x20) >= 'a' && (first | 0x20) <= 'z') && entry[1] == ':' && entry[2] == '\\';
    const bool share = entry[0] == '\\' && entry[1] == '\\' && entry.size() > 3;
    if (!drive && !share)
        return false;
    for (size_t i = 0; i < entry.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(entry[i]);
        // A colon is allowed only in second place, after the drive letter.
        if (c < 32 || std::strchr("<>\"|?*", c) || (c == ':' && i != 1))
            return false;
    }
    return true;
}

const char* RegSvr32ExitText(DWORD code)
{
    switch (code) {
    case 0:
        return "NO ERROR";
    case 1:
        return "FAIL_ARGS";
    case 2:
        return "FAIL_OLE";
    case 3:
        return "FAIL_LOAD";
    case 4:
        return "FAIL_ENTRY";
    case 5:
        return "FAIL_REG";
    default:
        return "UNKNOWN ERROR";
    }
}

namespace {
// Strictly less, to leave room for the terminating zero: 259 characters fit, 260 do not.
std::string Fitting(std::string command) { return command.size() < kCommandRoom ? command : std::string(); }
} // namespace

std::string RegisterCommand(const std::string& systemFolder, const std::string& modulePath)
{
    return Fitting("\"" + systemFolder + "\\RegSvr32.exe\" /s \"" + modulePath + "\"");
}

std::string UnregisterCommand(const std::string& systemFolder, const std::string& modulePath)
{
    return Fitting("\"" + systemFolder + "\\RegSvr32.exe\" /u /s \"" + modulePath + "\"");
}

std::string RunOnceValueName(const std::string& modulePath, const std::array<unsigned char, 8>& drawn)
{
    std::array<unsigned char, 8> bytes = drawn;
    // The ninth character goes to the first byte again. Sums wrap at 256: a drawn F0 plus "C" (43)
    // gives 33. For one path, different draws therefore give different names, which the retries in
    // NewRunOnceName rely on.
    for (size_t i = 0; i < modulePath.size(); ++i)
        bytes[i % 8] = static_cast<unsigned char>(bytes[i % 8] + static_cast<unsigned char>(modulePath[i]));
    std::string name;
    char digits[3];
    for (unsigned char b : bytes) {
        std::snprintf(digits, sizeof digits, "%2.2X", b);
        name += digits;
    }
    return name;
}

} // namespace modules
