#include "engine/PendingRenames.h"

#include "base/AnsiText.h"
#include "base/SystemLibrary.h"
#include "base/Handles.h"
#include "engine/Installer.h"

#include <algorithm>

namespace {
const char kSessionManager[] = "System\\CurrentControlSet\\Control\\Session Manager";
const char kPendingValue[] = "PendingFileRenameOperations";

std::vector<std::string> ReadMultiString(HKEY key, const char* name)
{
    std::vector<std::string> strings;
    DWORD type = 0, size = 0;
    if (RegQueryValueExA(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS || type != REG_MULTI_SZ)
        return strings;
    std::vector<char> data(size + 2, 0);
    if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size) != ERROR_SUCCESS)
        return strings;
    // Pairs: an empty string is a deletion's target, so every string counts up to the end.
    size_t at = 0;
    while (at < size) {
        std::string s(data.data() + at);
        at += s.size() + 1;
        if (at > size && s.empty())
            break;
        strings.push_back(s);
    }
    // The list ends with one more empty string.
    if (strings.size() % 2 == 1 && strings.back().empty())
        strings.pop_back();
    return strings;
}

bool WriteMultiString(HKEY key, const char* name, const std::vector<std::string>& strings)
{
    if (strings.empty())
        return RegDeleteValueA(key, name) == ERROR_SUCCESS;
    std::string data;
    for (const std::string& s : strings)
        data.append(s).push_back('\0');
    data.push_back('\0');
    return RegSetValueExA(key, name, 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(data.data()),
                          static_cast<DWORD>(data.size())) == ERROR_SUCCESS;
}

std::string WinInitPath()
{
    std::string windows = WindowsFolder();
    return windows.empty() ? std::string() : windows + "\\WinInit.Ini";
}

std::vector<std::string> ReadWinInitLines()
{
    std::vector<std::string> lines;
    std::string path = WinInitPath();
    if (path.empty() || GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES)
        return lines;
    std::vector<char> section(64 * 1024);
    DWORD n = GetPrivateProfileSectionA("Rename", section.data(), static_cast<DWORD>(section.size()), path.c_str());
    for (DWORD at = 0; at < n && section[at];) {
        std::string line(section.data() + at);
        at += static_cast<DWORD>(line.size() + 1);
        lines.push_back(line);
    }
    return lines;
}

bool WriteWinInitLines(const std::vector<std::string>& lines)
{
    std::string path = WinInitPath();
    std::string section;
    for (const std::string& line : lines)
        section.append(line).push_back('\0');
    section.push_back('\0');
    return !path.empty() && WritePrivateProfileSectionA("Rename", section.data(), path.c_str());
}

bool NamesOneOf(const std::string& path, const std::unordered_set<std::string>& files)
{
    return !path.empty() && files.count(PendingPathKey(path)) != 0;
}

// WinInit.Ini names files by their short form; the long form is what the run knows.
std::string LongForm(const std::string& path)
{
    std::string full = LongPathOf(path);
    return full.empty() ? path : full;
}
} // namespace

std::string PendingPathKey(const std::string& path)
{
    size_t at = 0;
    if (at < path.size() && path[at] == '!')
        ++at;
    if (path.compare(at, 4, "\\??\\") == 0)
        at += 4;
    return ToLowerAnsi(path.substr(at));
}

PendingRenames ReadPendingRenames()
{
    PendingRenames pending;
    UniqueRegKey key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSessionManager, 0, KEY_READ, key.put()) == ERROR_SUCCESS) {
        std::vector<std::string> strings = ReadMultiString(key.get(), kPendingValue);
        for (size_t i = 0; i + 1 < strings.size(); i += 2)
            pending.registry.push_back(PendingRename{strings[i], strings[i + 1]});
    }
    pending.winInitLines = ReadWinInitLines();
    return pending;
}

std::unordered_set<std::string> CancelPendingRenames(const PendingRenames& before,
                                                      const std::unordered_set<std::string>& files,
                                                      std::vector<std::string>* logLines)
{
    std::unordered_set<std::string> cancelled;
    PendingRenames now = ReadPendingRenames();
    auto wasThere = [&](const PendingRename& op) {
        return std::find(before.registry.begin(), before.registry.end(), op) != before.registry.end();
    };
    std::vector<std::string> kept;
    bool changed = false;
    for (const PendingRename& op : now.registry) {
        bool ours = !wasThere(op) && (NamesOneOf(op.strSource, files) || NamesOneOf(op.strTarget, files));
        if (!ours) {
            kept.push_back(op.strSource);
            kept.push_back(op.strTarget);
            continue;
        }
        changed = true;
        std::string source = op.strSource.substr(op.strSource.compare(0, 4, "\\??\\") == 0 ? 4 : 0);
        if (!op.strTarget.empty()) {
            cancelled.insert(PendingPathKey(op.strTarget));
            if (!NamesOneOf(op.strSource, files))
                DeleteFileA(source.c_str());
        } else {
            cancelled.insert(PendingPathKey(op.strSource));
        }
        if (logLines)
            logLines->push_back(op.strTarget.empty() ? "deletion of " + source
                                                     : source + " -> " + PendingPathKey(op.strTarget));
    }
    if (changed) {
        UniqueRegKey key;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSessionManager, 0, KEY_READ | KEY_SET_VALUE, key.put()) != ERROR_SUCCESS ||
            !WriteMultiString(key.get(), kPendingValue, kept)) {
            if (logLines)
                logLines->push_back("FAILED to rewrite " + std::string(kPendingValue));
        }
    }

    // WinInit.Ini: "target=source" with short paths, "NUL=source" for a deletion.
    std::vector<std::string> lines;
    bool linesChanged = false;
    for (const std::string& line : now.winInitLines) {
        bool old = std::find(before.winInitLines.begin(), before.winInitLines.end(), line) != before.winInitLines.end();
        size_t equals = line.find('=');
        std::string target = equals == std::string::npos ? std::string() : line.substr(0, equals);
        std::string source = equals == std::string::npos ? line : line.substr(equals + 1);
        bool deletion = lstrcmpiA(target.c_str(), "NUL") == 0;
        std::string longSource = LongForm(source);
        std::string longTarget = deletion ? std::string() : LongForm(target);
        if (old || !(NamesOneOf(longSource, files) || NamesOneOf(longTarget, files))) {
            lines.push_back(line);
            continue;
        }
        linesChanged = true;
        cancelled.insert(PendingPathKey(deletion ? longSource : longTarget));
        if (!deletion && !NamesOneOf(longSource, files))
            DeleteFileA(source.c_str());
        if (logLines)
            logLines->push_back("WinInit.Ini " + line);
    }
    if (linesChanged && !WriteWinInitLines(lines) && logLines)
        logLines->push_back("FAILED to rewrite WinInit.Ini");
    return cancelled;
}
