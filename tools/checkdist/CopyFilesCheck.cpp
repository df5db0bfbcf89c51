/*
 * Follows each file named by the CopyFiles lines of a component's install sections to the place it
 * is copied from, and reports what breaks on the way. Check walks the install sections,
 * CheckCopyList splits a line into single files and copy sections, and both kinds end in
 * CheckSource, which goes from the file's entry to its disk and then to a path or a cabinet. The
 * script name and line table are set by Check and shared by the later steps, so those work only
 * within a call of Check.
 */
#include "CopyFilesCheck.h"

#include "InfCursor.h"

#include "base/AnsiText.h"
#include "base/Paths.h"

namespace {
const char* const kInstallSections[] = {"DefaultInstall", "DefaultInstall.nt", "DefaultInstall.win"};

// SetupAPI gives -1 for a missing section and 0 for an empty one, so an empty section counts as
// existing.
bool SectionExists(HINF inf, const std::string& section) { return SetupGetLineCountA(inf, section.c_str()) >= 0; }

std::string Trimmed(const std::string& part)
{
    // "\disk1\" becomes "disk1", and a part made of separators alone becomes empty, which
    // SourcePathBelow then leaves out.
    size_t first = part.find_first_not_of("\\/");
    if (first == std::string::npos)
        return std::string();
    size_t last = part.find_last_not_of("\\/");
    return part.substr(first, last - first + 1);
}

bool EndsWithNoCase(const std::string& text, const std::string& end)
{
    // Only the text is lowered, so the ending has to be passed in lower case.
    return text.size() >= end.size() && ToLowerAnsi(text.substr(text.size() - end.size())) == end;
}

UINT CALLBACK CollectMember(PVOID context, UINT notification, UINT_PTR param1, UINT_PTR) noexcept
{
    if (notification == SPFILENOTIFY_FILEINCABINET) {
        auto* info = reinterpret_cast<FILE_IN_CABINET_INFO_A*>(param1);
        // An exception must not pass through the SetupAPI frames that called this function. A name
        // that cannot be stored is dropped and the listing goes on.
        try {
            static_cast<std::set<std::string>*>(context)->insert(ToLowerAnsi(info->NameInCabinet));
        } catch (...) {
        }
        return FILEOP_SKIP; // listed, never extracted
    }
    return NO_ERROR;
}
} // namespace

std::string SourcePathBelow(const std::string& distribution, const std::string& diskPath, const std::string& subFolder,
                            const std::string& file)
{
    std::string path = distribution;
    // "D:\dist" with "\disk1\", an empty subfolder and "a.dll" gives "D:\dist\disk1\a.dll".
    for (const std::string& part : {Trimmed(diskPath), Trimmed(subFolder), file})
        if (!part.empty())
            path = JoinPath(path, part);
    return path;
}

CopyFilesCheck::CopyFilesCheck(const std::string& distribution, Findings& findings)
    : m_strDistribution(distribution), m_findings(findings)
{
}

void CopyFilesCheck::Check(HINF inf, const std::string& name, const ScriptLines& lines)
{
    m_strName = name;
    // Only the address is kept, for CheckCopySection, so the line table has to outlive this call.
    m_pLines = &lines;
    for (const char* section : kInstallSections) {
        if (!SectionExists(inf, section))
            continue;
        for (InfCursor line(inf, section, "CopyFiles"); line; line.Next())
            CheckCopyList(inf, section, line, lines.LineOf(section, line.Index()));
    }
}

void CopyFilesCheck::CheckCopyList(HINF inf, const std::string& installSection, const InfCursor& line, int lineNumber)
{
    for (int field = 1; field <= line.FieldCount(); ++field) {
        std::string entry = line.Text(field);
        if (entry.empty())
            continue;
        if (entry[0] == '@') {
            // One file straight from the install section, to its default folder.
            if (!HasDestination(inf, std::string()))
                m_findings.Warning(
                    m_strName, lineNumber,
                    "files of [" + installSection +
                        "] have no [DestinationDirs] entry and no DefaultDestDir: they go to the system folder");
            CheckSource(inf, entry.substr(1), installSection, lineNumber);
            continue;
        }
        if (!SectionExists(inf, entry)) {
            m_findings.Error(m_strName, lineNumber,
                             "copy section [" + entry + "] named in [" + installSection + "] is missing");
            continue;
        }
        if (!HasDestination(inf, entry))
            m_findings.Warning(
                m_strName, lineNumber,
                "files of [" + entry +
                    "] have no [DestinationDirs] entry and no DefaultDestDir: they go to the system folder");
        CheckCopySection(inf, entry);
    }
}

void CopyFilesCheck::CheckCopySection(HINF inf, const std::string& section)
{
    // A line "new.dll,old.dll" is looked up as old.dll, since that is the name to find in the
    // distribution; with field 2 empty the lookup uses new.dll.
    for (InfCursor line(inf, section); line; line.Next()) {
        // Field 1 the name it gets, field 2 the name it has in the distribution when another.
        std::string source = line.Text(2);
        if (source.empty())
            source = line.Text(1);
        if (source.empty())
            source = line.Key();
        if (!source.empty())
            CheckSource(inf, source, section, m_pLines->LineOf(section, line.Index()));
    }
}

bool CopyFilesCheck::HasDestination(HINF inf, const std::string& section) const
{
    INFCONTEXT context;
    // Files named with "@" belong to no copy section; they come here with an empty name, and only
    // DefaultDestDir can give them a destination.
    if (!section.empty() && SetupFindFirstLineA(inf, "DestinationDirs", section.c_str(), &context))
        return true;
    return SetupFindFirstLineA(inf, "DestinationDirs", "DefaultDestDir", &context) != FALSE;
}

void CopyFilesCheck::CheckSource(HINF inf, const std::string& file, const std::string& section, int lineNumber)
{
    const std::string what = "file \"" + file + "\" of [" + section + "]";
    // The x86 section is asked first and the plain one serves as fallback, for the file here and
    // for its disk below.
    InfCursor source(inf, "SourceDisksFiles.x86", file.c_str());
    if (!source)
        source = InfCursor(inf, "SourceDisksFiles", file.c_str());
    if (!source) {
        m_findings.Error(m_strName, lineNumber, what + " has no [SourceDisksFiles] entry");
        return;
    }
    std::string disk = source.Text(1);
    std::string subFolder = source.Text(2);
    InfCursor names(inf, "SourceDisksNames.x86", disk.c_str());
    if (!names)
        names = InfCursor(inf, "SourceDisksNames", disk.c_str());
    if (disk.empty() || !names) {
        m_findings.Error(m_strName, lineNumber,
                         what + " names disk " + (disk.empty() ? "(none)" : disk) +
                             ", which [SourceDisksNames] does not list");
        return;
    }
    std::string tag = names.Text(2);
    std::string diskPath = names.Text(4);
    std::string path = SourcePathBelow(m_strDistribution, diskPath, subFolder, file);
    // A loose file is enough, so the cabinet is opened only when there is none.
    if (IsExistingFile(path))
        return;
    std::string relative = path.substr(m_strDistribution.size() + 1);
    if (EndsWithNoCase(tag, ".cab")) {
        // The cabinet is looked for in the disk's own folder, without the file's subfolder. Its
        // members are compared by name in lower case, the form in which CollectMember stores them.
        std::string cabinet = SourcePathBelow(m_strDistribution, diskPath, std::string(), tag);
        if (CabinetMembers(cabinet).count(ToLowerAnsi(file)))
            return;
        m_findings.Error(m_strName, lineNumber,
                         what + " is neither in the distribution nor in cabinet \"" +
                             cabinet.substr(m_strDistribution.size() + 1) + "\"");
        return;
    }
    m_findings.Error(m_strName, lineNumber, what + " is not in the distribution (" + relative + ")");
}

const std::set<std::string>& CopyFilesCheck::CabinetMembers(const std::string& cabinet)
{
    auto it = m_cabinets.find(ToLowerAnsi(cabinet));
    if (it != m_cabinets.end())
        return it->second;
    // The entry is made before the cabinet is read, so one that is absent or unreadable is
    // remembered as empty and not tried again. The returned reference stays valid as other
    // cabinets are added, because a std::map does not move its elements.
    std::set<std::string>& members = m_cabinets[ToLowerAnsi(cabinet)];
    if (IsExistingFile(cabinet))
        SetupIterateCabinetA(cabinet.c_str(), 0, CollectMember, &members);
    return members;
}
