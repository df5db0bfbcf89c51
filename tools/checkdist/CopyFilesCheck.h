#pragma once
#include "Findings.h"
#include "ScriptLines.h"

#include <windows.h>
#include <setupapi.h>

#include <map>
#include <set>
#include <string>

class InfCursor;

// The files a component's install sections copy must be where SetupAPI will look for them when
// setup.exe queues them: [SourceDisksFiles] and [SourceDisksNames] lead to a file below the
// distribution folder, or to a member of the disk's cabinet.
class CopyFilesCheck {
public:
    CopyFilesCheck(const std::string& distribution, Findings& findings);

    // `inf` is the component's open script, `name` what the findings call it.
    void Check(HINF inf, const std::string& name, const ScriptLines& lines);

private:
    void CheckCopyList(HINF inf, const std::string& installSection, const InfCursor& line, int lineNumber);
    void CheckCopySection(HINF inf, const std::string& section);
    void CheckSource(HINF inf, const std::string& file, const std::string& section, int lineNumber);
    bool HasDestination(HINF inf, const std::string& section) const;
    // The members of a cabinet, in lower case; empty when it cannot be read.
    const std::set<std::string>& CabinetMembers(const std::string& cabinet);

    std::string m_strDistribution;
    Findings& m_findings;
    std::string m_strName;
    const ScriptLines* m_pLines = nullptr;
    std::map<std::string, std::set<std::string>> m_cabinets;
};

// A path below the distribution folder from its parts, one "\" between them (empty parts and
// their separators dropped).
std::string SourcePathBelow(const std::string& distribution, const std::string& diskPath, const std::string& subFolder,
                            const std::string& file);
