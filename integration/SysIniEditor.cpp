/*
 * Edits the [386Enh] and [boot] sections of system.ini in the Windows folder, a whole section at a
 * time through the profile API. Configure stores one request, and Apply passes each non-empty path
 * to EditSection, which splits the section into lines, lets RewriteLines replace, drop or append
 * one, and writes the block back. A failed edit leaves Apply as an exception, possibly with the
 * first section already changed, so Backup has to come before Apply and Restore after a failure.
 */
#include "integration/SysIniEditor.h"

#include "base/AnsiText.h"
#include "base/Handles.h"
#include "base/Prompt.h"

#include <cstring>

namespace {
const DWORD kSectionSize = 32767;

// The prefix must be given in lower case, since only the line is lowered before the comparison.
bool StartsWithNoCase(const std::string& line, const char* prefix)
{
    size_t n = std::strlen(prefix);
    return line.size() >= n && ToLowerAnsi(line.substr(0, n)) == prefix;
}

std::string WindowsFolder()
{
    char folder[MAX_PATH] = "";
    UINT n = GetWindowsDirectoryA(folder, MAX_PATH);
    // A result of MAX_PATH or more is the size that would be needed, so the buffer then holds no
    // usable path.
    if (n == 0 || n >= MAX_PATH)
        return "c:";
    std::string text = folder;
    // Callers add their own backslash: a Windows folder of "C:\" becomes "C:" here and then
    // "C:\system.ini".
    if (!text.empty() && text.back() == '\\')
        text.pop_back();
    return text;
}

// Each string in the buffer ends in a null and an empty string ends the list, so an empty section
// gives no lines.
std::vector<std::string> SplitSection(const char* buffer)
{
    std::vector<std::string> lines;
    for (const char* p = buffer; *p; p += std::strlen(p) + 1)
        lines.emplace_back(p);
    return lines;
}
} // namespace

void ShowSystemError(DWORD error)
{
    char text[512] = "";
    if (!FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, text,
                        sizeof text, nullptr))
        wsprintfA(text, "Error %lu", static_cast<unsigned long>(error));
    PromptQuestion question;
    question.strText = text;
    question.strCaption = "Error";
    question.nButtons = MB_OK;
    question.nIcon = MB_ICONINFORMATION;
    RunPrompt().Ask(question);
}

SysIniEditor::SysIniEditor() : m_strWindowsFolder(WindowsFolder()), m_strIniPath(m_strWindowsFolder + "\\system.ini") {}

std::string SysIniEditor::FileNameOf(const std::string& path)
{
    // The colon counts as a separator too: "c:drv.dll" gives "drv.dll", while a path ending in a
    // backslash gives an empty name.
    size_t slash = path.find_last_of("\\/:");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Paths and names are kept in lower case because the line matching looks for them in lowered text.
// The backup path is left alone, so one backup serves a series of requests.
void SysIniEditor::Configure(bool add, const std::string& dllPath, const std::string& vxdPath)
{
    m_bAdd = add;
    m_strDllPath = ToLowerAnsi(dllPath);
    m_strDllName = FileNameOf(m_strDllPath);
    m_strVxdPath = ToLowerAnsi(vxdPath);
    m_strVxdName = FileNameOf(m_strVxdPath);
}

bool SysIniEditor::Backup()
{
    // Old copies go first so that the copy of this run is always system.il0.
    WIN32_FIND_DATAA found;
    std::vector<std::string> old;
    {
        UniqueFindHandle find(FindFirstFileA((m_strWindowsFolder + "\\system.il*").c_str(), &found));
        if (find) {
            do
                old.push_back(m_strWindowsFolder + "\\" + found.cFileName);
            while (FindNextFileA(find.get(), &found));
        }
    }
    for (const std::string& file : old)
        DeleteFileA(file.c_str());
    // An old copy that could not be deleted keeps its number: if system.il0 is still there, this
    // run uses system.il1.
    for (int number = 0;; ++number) {
        m_strBackupPath = m_strWindowsFolder + "\\system.il" + std::to_string(number);
        if (GetFileAttributesA(m_strBackupPath.c_str()) == INVALID_FILE_ATTRIBUTES)
            break;
    }
    if (CopyFileA(m_strIniPath.c_str(), m_strBackupPath.c_str(), TRUE))
        return true;
    ShowSystemError(GetLastError());
    m_strBackupPath.clear();
    return false;
}

bool SysIniEditor::Restore()
{
    if (m_strBackupPath.empty())
        return false;
    if (CopyFileA(m_strBackupPath.c_str(), m_strIniPath.c_str(), FALSE))
        return true;
    ShowSystemError(GetLastError());
    return false;
}

void SysIniEditor::Apply()
{
    if (!m_strVxdPath.empty())
        EditSection("386Enh", Kind::kDevice);
    if (!m_strDllPath.empty())
        EditSection("boot", Kind::kDrivers);
}

void SysIniEditor::EditSection(const char* section, Kind kind)
{
    std::vector<char> buffer(kSectionSize, '\0');
    DWORD read = GetPrivateProfileSectionA(section, buffer.data(), kSectionSize, m_strIniPath.c_str());
    // The API returns this value when the section did not fit the buffer; writing the cut text
    // back would lose the remaining lines.
    if (read == kSectionSize - 2)
        throw kSectionTooLarge;
    std::vector<std::string> out;
    if (!RewriteLines(SplitSection(buffer.data()), kind, out))
        return;
    std::string joined;
    for (const std::string& line : out)
        joined += line + '\0';
    joined += '\0';
    // The block must end in two nulls. The line "a=b" gives five characters, its three plus two
    // nulls, but an empty list has only one null so far.
    if (joined.size() < 2)
        joined += '\0';
    if (joined.size() > kSectionSize || !WritePrivateProfileSectionA(section, joined.data(), m_strIniPath.c_str())) {
        ShowSystemError(joined.size() > kSectionSize ? ERROR_INSUFFICIENT_BUFFER : GetLastError());
        throw kWriteFailed;
    }
}

bool SysIniEditor::RewriteLines(const std::vector<std::string>& lines, Kind kind, std::vector<std::string>& out) const
{
    out.clear();
    if (lines.empty()) {
        if (!m_bAdd)
            return false;
        out.push_back(NewLine(kind));
        return true;
    }
    // Only the first matching line is taken; later ones are copied unchanged. An empty replacement
    // drops the line.
    bool taken = false;
    for (const std::string& line : lines) {
        std::string replacement;
        if (!taken &&
            (kind == Kind::kDrivers ? TakeDriversLine(line, replacement) : TakeDeviceLine(line, replacement))) {
            taken = true;
            if (!replacement.empty())
                out.push_back(replacement);
        } else {
            out.push_back(line);
        }
    }
    if (!taken && m_bAdd)
        out.push_back(NewLine(kind));
    return true;
}

// Rebuilds the line without the configured DLL, whatever folder it was listed under, and puts the
// new path last when adding. With c:\app\drv.dll to add, "drivers=mmsystem.dll C:\Old\DRV.DLL"
// keeps its first token, loses the second and becomes "drivers=mmsystem.dll c:\app\drv.dll".
bool SysIniEditor::TakeDriversLine(const std::string& line, std::string& replacement) const
{
    static const char kKey[] = "drivers=";
    if (!StartsWithNoCase(line, kKey))
        return false;
    replacement = kKey;
    bool mmsystem = false;
    std::string rest = line.substr(sizeof kKey - 1);
    size_t pos = 0;
    while (pos < rest.size()) {
        size_t start = rest.find_first_not_of(" \t", pos);
        if (start == std::string::npos)
            break;
        size_t end = rest.find_first_of(" \t", start);
        std::string token = rest.substr(start, end == std::string::npos ? std::string::npos : end - start);
        pos = end == std::string::npos ? rest.size() : end;
        std::string lower = ToLowerAnsi(token);
        // A path that ends in a folder names no file: it takes no token away.
        if (!m_strDllName.empty() && lower.find(m_strDllName) != std::string::npos)
            continue;
        replacement += token + " ";
        if (lower == "mmsystem.dll")
            mmsystem = true;
    }
    if (!mmsystem)
        replacement += "mmsystem.dll ";
    if (m_bAdd)
        replacement += m_strDllPath;
    return true;
}

bool SysIniEditor::TakeDeviceLine(const std::string& line, std::string& replacement) const
{
    static const char kKey[] = "device=";
    if (!StartsWithNoCase(line, kKey) || m_strVxdName.empty() ||
        ToLowerAnsi(line.substr(sizeof kKey - 1)).find(m_strVxdName) == std::string::npos)
        return false;
    // On a removal the empty replacement makes RewriteLines leave the line out.
    replacement = m_bAdd ? kKey + m_strVxdPath : std::string();
    return true;
}

std::string SysIniEditor::NewLine(Kind kind) const
{
    return kind == Kind::kDrivers ? "drivers=mmsystem.dll " + m_strDllPath : "device=" + m_strVxdPath;
}
