#pragma once
#include "DistributionTree.h"
#include "Findings.h"
#include "ScriptLines.h"

#include <map>
#include <set>
#include <string>

class InfCursor;

// Checks a distribution as setup.exe will read it: the scripts and the component tree, the
// files the components copy, the [Settings] and [Execute] of the scripts, the setup types, and
// any instructions files for silent runs. Reads only.
class DistributionChecker {
public:
    DistributionChecker(const std::string& folder, Findings& findings);

    // False when setup.inf cannot be opened: nothing else can be checked then.
    bool Check();
    // An instructions file for `-a`, named as on setup's command line; after Check().
    void CheckInstructions(const std::string& name);

private:
    void CheckComponent(Component& component);
    void CheckChildLines(Component& parent);
    void CheckSettings(Component& component);
    void CheckSettingsLine(const InfCursor& line, bool mainScript, const std::string& name, int lineNumber);
    void CheckMainSettings();
    void CheckExecute();
    void CheckSetupTypes();
    const ScriptLines& LinesOf(const std::string& path);
    std::string NameOf(const Component& component) const;

    DistributionTree m_tree;
    Findings& m_findings;
    std::map<std::string, ScriptLines> m_lines; // by path
    std::set<std::string> m_seen;               // identities loaded so far
    bool m_bLoaded = false;
};
