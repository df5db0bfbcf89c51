/*
 * Appends one line of text to a file for each step of a run and turns such text back into lists.
 * The recording methods all go through Write, which does nothing until Begin has opened the file,
 * so Begin must come first; End closes and deletes it. ParseJournal reads the lines in order and
 * picks a list by the first field, and a later line can strike out an entry made by an earlier
 * one. The record names and field positions must therefore agree on both sides.
 */
#include "engine/RunJournal.h"

#include "base/SystemLibrary.h"

#include <cstdio>
#include <cstdlib>

namespace {
const char kPrefix[] = "MorvalenSetup.";
const char kSuffix[] = ".journal";

// Product names may hold characters that a file name cannot.
std::string FileNamePart(const std::string& name)
{
    std::string part;
    // The cast keeps bytes above 127: as signed chars they would be negative, pass the test for
    // control characters and become underscores. "Tools: A/B" becomes "Tools_ A_B".
    for (char c : name)
        part += (static_cast<unsigned char>(c) < 32 || std::string("\\/:*?\"<>|").find(c) != std::string::npos) ? '_' : c;
    return part;
}

// Empty fields are kept, so positions stay fixed: "a", tab, tab, "b" gives "a", "" and "b". An
// empty line gives one empty field, which is why ParseJournal may read f[0] unchecked.
std::vector<std::string> SplitFields(const std::string& line)
{
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos)
            return fields;
        start = tab + 1;
    }
}
} // namespace

std::string HexEncode(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    // The loop variable must be unsigned: a signed char of 0xE9 would shift to a negative index,
    // where this gives 14 and 9, "e9".
    for (unsigned char c : bytes) {
        text += digits[c >> 4];
        text += digits[c & 15];
    }
    return text;
}

// Expects hex digits only, in either case, and does not check them; an odd last digit is dropped.
// "4F" gives 4 * 16 + 15 = 79, the letter O.
std::string HexDecode(const std::string& text)
{
    auto value = [](char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; };
    std::string bytes;
    for (size_t i = 0; i + 1 < text.size(); i += 2)
        bytes += static_cast<char>(value(text[i]) * 16 + value(text[i + 1]));
    return bytes;
}

std::string RunJournal::PathFor(const std::string& productName)
{
    std::string windows = WindowsFolder();
    return windows.empty() ? std::string() : windows + "\\" + kPrefix + FileNamePart(productName) + kSuffix;
}

std::vector<std::string> RunJournal::FindAll()
{
    std::vector<std::string> paths;
    std::string windows = WindowsFolder();
    if (windows.empty())
        return paths;
    WIN32_FIND_DATAA entry;
    // The pattern is built from the same prefix and suffix as PathFor, so a change of either must
    // reach both methods or left-over journals are no longer found.
    UniqueFindHandle find(FindFirstFileA((windows + "\\" + kPrefix + "*" + kSuffix).c_str(), &entry));
    if (!find)
        return paths;
    // FindFirstFileA has already filled in the first match, so the entry is used before the next
    // one is asked for.
    do {
        if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            paths.push_back(windows + "\\" + entry.cFileName);
    } while (FindNextFileA(find.get(), &entry));
    return paths;
}

// Only closes the file. A journal destroyed without End stays on disk, where FindAll finds it and
// the run can still be rolled back.
RunJournal::~RunJournal() { m_hFile.reset(); }

bool RunJournal::Begin(const std::string& path, const std::string& description)
{
    // A journal still open in this object is closed and deleted first, so its records are gone
    // even if the new one can't be created.
    End();
    if (path.empty())
        return false;
    // CREATE_ALWAYS empties a journal already at this path, so a killed run's journal has to be
    // recovered before a new run begins under the same name.
    m_hFile.reset(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!m_hFile)
        return false;
    m_strPath = path;
    Write({"run", description});
    return true;
}

void RunJournal::Write(const std::vector<std::string>& fields)
{
    if (!m_hFile)
        return;
    std::string line;
    // The tab depends on the line being empty so far, so the first field must never be empty.
    // Later ones may be: they still get their tab and keep their position.
    for (const std::string& field : fields)
        line += (line.empty() ? "" : "\t") + field;
    // The line end is what marks a record as whole: ParseJournal drops a last line that lacks it.
    line += "\r\n";
    // Straight to the system: the record is on disk before the change it describes begins,
    // whatever happens to this process next.
    DWORD written = 0;
    WriteFile(m_hFile.get(), line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
}

// The attributes are recorded already here, because a run killed after the rename leaves no
// "backup" line to take them from.
void RunJournal::BackupMoving(const BackupEntry& entry)
{
    Write({"moving", entry.strFile, entry.strBackup, std::to_string(entry.dwAttributes)});
}

void RunJournal::BackupMade(const BackupEntry& entry)
{
    // Room enough for the largest DWORD, 4294967295: ten digits and the closing zero.
    char attributes[16];
    std::snprintf(attributes, sizeof attributes, "%lu", static_cast<unsigned long>(entry.dwAttributes));
    Write({"backup", entry.strFile, entry.strBackup, attributes});
}

void RunJournal::PendingBefore(const PendingRenames& pending)
{
    // Written even when both lists are empty: it tells "nothing was pending" from "not known", and
    // recovery cancels scheduled operations only when it is there.
    Write({"pending"});
    for (const PendingRename& op : pending.registry)
        Write({"pending-op", op.strSource, op.strTarget});
    for (const std::string& line : pending.winInitLines)
        Write({"pending-line", line});
}

void RunJournal::RegistryKey(const std::string& root, const std::string& key, bool existed)
{
    Write({existed ? "key" : "nokey", root, key});
}

void RunJournal::RegistryValue(const std::string& root, const std::string& key, const std::string& name, DWORD type,
                               const std::string& data)
{
    // Name and data may hold tabs, line breaks or zero bytes that would break up the line, so they
    // go in as hex: name "Path", type 1 and data "C:" end the line with 50617468, 1 and 433a.
    Write({"value", root, key, HexEncode(name), std::to_string(type), HexEncode(data)});
}

void RunJournal::End()
{
    if (!m_hFile)
        return;
    // The file must be closed before it is deleted: it was opened without sharing, and the
    // deletion would be refused while the handle is open.
    m_hFile.reset();
    DeleteFileA(m_strPath.c_str());
    m_strPath.clear();
}

// Adds to the contents without clearing them, so pass a fresh object for each journal. Returns
// true when at least one whole line was read, even one of an unknown kind, which is otherwise
// skipped.
bool ParseJournal(const std::string& text, JournalContents& c)
{
    size_t start = 0;
    bool any = false;
    while (start < text.size()) {
        size_t end = text.find("\r\n", start);
        // A line without its end was being written when the run died: it describes nothing done.
        if (end == std::string::npos)
            break;
        std::vector<std::string> f = SplitFields(text.substr(start, end - start));
        start = end + 2;
        const std::string& kind = f[0];
        // A field the line does not have reads as empty, and a number taken from it as 0.
        auto field = [&](size_t i) { return i < f.size() ? f[i] : std::string(); };
        any = true;
        if (kind == "run") {
            c.strDescription = field(1);
        } else if (kind == "folder") {
            c.createdFolders.push_back(field(1));
        } else if (kind == "create") {
            c.createdFiles.push_back(field(1));
        } else if (kind == "saving") {
            c.unfinishedBackups.push_back(BackupEntry{field(1), field(2)});
        } else if (kind == "moving") {
            BackupEntry entry{field(1), field(2)};
            entry.dwAttributes = static_cast<DWORD>(std::strtoul(field(3).c_str(), nullptr, 10));
            c.unfinishedMoves.push_back(entry);
        } else if (kind == "backup") {
            BackupEntry entry{field(1), field(2)};
            entry.dwAttributes = static_cast<DWORD>(std::strtoul(field(3).c_str(), nullptr, 10));
            // The finished backup leaves the unfinished lists, matched by the copy's name. If it
            // stayed in unfinishedBackups, Recover would delete it as a half-made copy before it
            // could be put back.
            for (std::vector<BackupEntry>* list : {&c.unfinishedBackups, &c.unfinishedMoves}) {
                for (auto it = list->begin(); it != list->end(); ++it) {
                    if (it->strBackup == entry.strBackup) {
                        list->erase(it);
                        break;
                    }
                }
            }
            c.backups.push_back(entry);
        } else if (kind == "released") {
            // The name turned out to belong to another file. Left in a list, that file would be
            // deleted as a leftover or moved into place as a backup.
            for (std::vector<BackupEntry>* list : {&c.unfinishedBackups, &c.unfinishedMoves, &c.unfinishedPreserved}) {
                for (auto it = list->begin(); it != list->end(); ++it) {
                    if (it->strBackup == field(1)) {
                        list->erase(it);
                        break;
                    }
                }
            }
        } else if (kind == "inuse") {
            c.inUseFiles.push_back(field(1));
        } else if (kind == "preserving") {
            c.unfinishedPreserved.push_back(BackupEntry{field(1), field(2)});
        } else if (kind == "preserved") {
            // As for backups: a finished copy must not stay among those that Recover deletes.
            for (auto it = c.unfinishedPreserved.begin(); it != c.unfinishedPreserved.end(); ++it) {
                if (it->strBackup == field(2)) {
                    c.unfinishedPreserved.erase(it);
                    break;
                }
            }
            c.preserved.push_back(BackupEntry{field(1), field(2)});
        } else if (kind == "pending") {
            c.bPendingKnown = true;
        } else if (kind == "pending-op") {
            c.pendingBefore.registry.push_back(PendingRename{field(1), field(2)});
        } else if (kind == "pending-line") {
            c.pendingBefore.winInitLines.push_back(field(1));
        } else if (kind == "key" || kind == "nokey") {
            c.keys.push_back(JournalContents::Key{field(1), field(2), kind == "key"});
        } else if (kind == "value") {
            c.values.push_back(JournalContents::Value{field(1), field(2), HexDecode(field(3)),
                                                      static_cast<DWORD>(std::strtoul(field(4).c_str(), nullptr, 10)),
                                                      HexDecode(field(5))});
        } else if (kind == "novalue") {
            // Type and data are only fillers here; bExisted being false is what tells this entry
            // from a value that was empty.
            JournalContents::Value value{field(1), field(2), HexDecode(field(3)), REG_NONE, std::string()};
            value.bExisted = false;
            c.values.push_back(value);
        } else if (kind == "commit") {
            c.bCommitted = true;
        }
    }
    return any;
}
