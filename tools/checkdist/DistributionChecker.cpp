/*
 * Checks a whole distribution: the main script's settings, each component's script from the root
 * downwards, the selections the setup types make, and instructions files for silent runs. Check
 * has to succeed before CheckInstructions does anything, since both work on the component tree it
 * loads. They also share that tree's selection flags: each trial sets them, asks whether the
 * result is valid and clears the root's selection at the end. Line tables are kept per script
 * path, so findings can name a line without loading the script again.
 */
#include "DistributionChecker.h"

#include "CheckRules.h"
#include "CopyFilesCheck.h"
#include "InfCursor.h"

#include "base/AnsiText.h"
#include "base/Registry.h"
#include "engine/Installer.h"
#include "script/SilentInstructions.h"

namespace {
const char kSetupInf[] = "setup.inf";

// A system error text is one line of a finding: its line breaks become spaces.
std::string ErrorLine(DWORD code)
{
    // "Access is denied.\r\n" becomes "Access is denied."; a text of nothing but blanks and breaks
    // becomes empty.
    std::string text = InfFile::ErrorText(code);
    for (char& c : text)
        if (c == '\r' || c == '\n')
            c = ' ';
    size_t end = text.find_last_not_of(' ');
    return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

bool NonEmptyNonNumber(const InfCursor& line, int field)
{
    int value = 0;
    // An empty field passes, because leaving a field out is no mistake; only text that does not
    // read as a number counts.
    return !line.Text(field).empty() && !line.Number(field, value);
}
} // namespace

DistributionChecker::DistributionChecker(const std::string& folder, Findings& findings)
    : m_tree(folder), m_findings(findings)
{
}

const ScriptLines& DistributionChecker::LinesOf(const std::string& path)
{
    auto it = m_lines.find(path);
    if (it != m_lines.end())
        return it->second;
    ScriptLines& lines = m_lines[path];
    lines.Load(path);
    return lines;
}

std::string DistributionChecker::NameOf(const Component& component) const
{
    return m_tree.RelativeName(component.ScriptPath());
}

bool DistributionChecker::Check()
{
    if (!m_tree.Load()) {
        // The root component can be asked even though loading failed: it keeps the error and the
        // line where opening stopped. An absent setup.inf has no such line and is told apart by
        // FindScript giving an empty path.
        Component& root = m_tree.Root();
        std::string found = m_tree.FindScript(kSetupInf);
        if (found.empty())
            m_findings.Error(kSetupInf, 0, "setup.inf is missing from the distribution");
        else
            m_findings.Error(m_tree.RelativeName(found), static_cast<int>(root.OpenErrorLine()),
                             "cannot read the script: " + ErrorLine(root.OpenError()));
        return false;
    }
    m_bLoaded = true;
    // The root's name goes in first, so a component further down that carries the same name counts
    // as a repeat.
    m_seen.insert(m_tree.Root().FileName());
    CheckMainSettings();
    CheckExecute();
    CheckComponent(m_tree.Root());
    CheckSetupTypes();
    return true;
}

void DistributionChecker::CheckComponent(Component& component)
{
    const std::string name = NameOf(component);
    const ScriptLines& lines = LinesOf(component.ScriptPath());
    CheckSettings(component);
    // A new CopyFilesCheck for each component means its list of cabinet members lasts for one
    // script only.
    CopyFilesCheck files(m_tree.Folder(), m_findings);
    files.Check(component.Handle(), name, lines);
    CheckChildLines(component);
    for (Component* child : component.Children())
        CheckComponent(*child);
}

void DistributionChecker::CheckChildLines(Component& parent)
{
    const std::string parentName = NameOf(parent);
    const ScriptLines& lines = LinesOf(parent.ScriptPath());
    const std::vector<Component*>& children = parent.Children();
    // The lines and the children are walked side by side, and next moves only when a line matches
    // the child it points at. With lines a.inf, b.inf and c.inf where b.inf cannot be read, the
    // children are a and c: b.inf does not match c and is probed for its error, next stays at 1,
    // and c.inf then matches. This needs Children() to keep the order of the lines.
    size_t next = 0;
    for (InfCursor line(parent.Handle(), "Components"); line; line.Next()) {
        const int at = lines.LineOf("Components", line.Index());
        const std::string script = line.Text(0);
        const std::string folder = line.Text(1);
        if (script.empty()) {
            m_findings.Warning(parentName, at, "a [Components] line without a script name");
            continue;
        }
        const std::string quoted = "\"" + script + "\"";
        if (NonEmptyNonNumber(line, 2))
            m_findings.Warning(parentName, at,
                               "kind \"" + line.Text(2) + "\" of component " + quoted +
                                   " is not a number (read as Group)");
        // A folder that escapes is reported before the script is looked up, and next stays where
        // it is, so such a line must not have produced a child.
        switch (FolderEscapeOf(folder)) {
        case FolderEscape::kAbsolute:
            m_findings.Error(parentName, at,
                             "folder \"" + folder + "\" of component " + quoted + " leaves the product folder");
            continue;
        case FolderEscape::kClimbs:
            m_findings.Error(parentName, at,
                             "folder \"" + folder + "\" of component " + quoted +
                                 (parent.Parent() ? " leaves the folder of \"" + parent.FileName() + "\""
                                                  : std::string(" leaves the product folder")));
            continue;
        case FolderEscape::kNone:
            break;
        }
        const std::string path = m_tree.FindScript(script.c_str());
        if (path.empty()) {
            m_findings.Error(parentName, at, "component script " + quoted + " is missing");
            continue;
        }
        // This comes before the comparison with the children, so a script that lists itself or one
        // above it is reported as a repeat and not as unreadable.
        if (parent.RepeatsScriptOnPath(path)) {
            m_findings.Error(parentName, at, "component script " + quoted + " repeats a component above it");
            continue;
        }
        const std::string identity = ScriptIdentity(path.c_str());
        if (next < children.size() && children[next]->FileName() == identity) {
            ++next;
            // m_seen covers the whole tree, so the same name under another parent is reported too.
            // The line still has its own child, which is why next has moved on already.
            if (!m_seen.insert(identity).second)
                m_findings.Warning(parentName, at,
                                   "component " + quoted +
                                       " is listed more than once (it is known by its file name alone)");
            continue;
        }
        // A line that matches no child leaves no component to ask for the reason, so the script is
        // opened once more just to get the error and its line.
        InfFile probe;
        probe.OpenScript(path.c_str());
        std::string where = probe.OpenErrorLine() ? " (line " + std::to_string(probe.OpenErrorLine()) + ")" : "";
        m_findings.Error(parentName, at,
                         "component script " + quoted + " cannot be read: " + ErrorLine(probe.OpenError()) + where);
    }
}

void DistributionChecker::CheckSettings(Component& component)
{
    // The main script is recognised by address: only the tree's root object counts, whatever the
    // file is called.
    const bool mainScript = &component == &m_tree.Root();
    const std::string name = NameOf(component);
    const ScriptLines& lines = LinesOf(component.ScriptPath());
    for (InfCursor line(component.Handle(), "Settings"); line; line.Next())
        CheckSettingsLine(line, mainScript, name, lines.LineOf("Settings", line.Index()));
}

void DistributionChecker::CheckSettingsLine(const InfCursor& line, bool mainScript, const std::string& name, int at)
{
    const std::string key = line.Key();
    const SettingsKeyRule* rule = FindSettingsKey(key);
    if (!rule) {
        m_findings.Warning(name, at, "[Settings] key \"" + key + "\" is not known to setup (a typo?)");
        return;
    }
    // A key in the wrong script gets this one finding; its fields are not looked at.
    if (rule->bMainScriptOnly && !mainScript) {
        m_findings.Warning(name, at, "[Settings] key \"" + key + "\" is read from setup.inf only");
        return;
    }
    const std::string field = "\"" + std::string(rule->szName) + "\" field ";
    for (int f = 1; f <= 6; ++f) {
        const unsigned bit = 1u << f;
        // A colour field is also a number field, and it gets one finding at most: "red" is
        // reported as not a number, "300" as out of range, and an empty field not at all.
        if ((rule->nNumberFields | rule->nColourFields) & bit) {
            int value = 0;
            if (NonEmptyNonNumber(line, f))
                m_findings.Warning(name, at, field + std::to_string(f) + " is \"" + line.Text(f) + "\", not a number");
            else if ((rule->nColourFields & bit) && line.Number(f, value) && (value < 0 || value > 255))
                m_findings.Warning(name, at,
                                   field + std::to_string(f) + " is " + std::to_string(value) +
                                       ", not a colour part from 0 to 255");
        }
        if ((rule->nRootFields & bit) && !line.Text(f).empty() && !RegistryRootFromName(line.Text(f).c_str()))
            m_findings.Warning(
                name, at, field + std::to_string(f) + " is \"" + line.Text(f) + "\", not one of HKCR, HKCU, HKLM, HKU");
    }
}

void DistributionChecker::CheckMainSettings()
{
    Component& root = m_tree.Root();
    const std::string name = NameOf(root);
    const ScriptLines& lines = LinesOf(root.ScriptPath());
    auto lineOf = [&](const char* key) {
        InfCursor line(root.Handle(), "Settings", key);
        // 0 stands for an absent key, so the result serves both as a line number and as a test of
        // presence.
        return line ? lines.LineOf("Settings", line.Index()) : 0;
    };
    auto text = [&](const char* key) {
        InfCursor line(root.Handle(), "Settings", key);
        return line ? line.Text(1) : std::string();
    };
    const int header = lines.HeaderOf("Settings");

    const std::string folder = text("SubDirectory");
    if (FolderEscapeOf(folder) != FolderEscape::kNone)
        m_findings.Warning(name, lineOf("SubDirectory"),
                           "\"SubDirectory\" \"" + folder + "\" leaves the programs folder: setup ignores it");

    const int checkVersion = lineOf("CheckVersion");
    const int win9x = lineOf("Windows9x");
    const int winNT = lineOf("WindowsNT");
    // Only the presence of the three keys is compared here; their values play no part.
    if (checkVersion && !win9x && !winNT)
        m_findings.Warning(name, checkVersion,
                           "\"CheckVersion\" without \"Windows9x\" or \"WindowsNT\": every version passes");
    if (!checkVersion) {
        if (win9x)
            m_findings.Warning(name, win9x, "\"Windows9x\" without \"CheckVersion\": setup ignores it");
        if (winNT)
            m_findings.Warning(name, winNT, "\"WindowsNT\" without \"CheckVersion\": setup ignores it");
    }

    const std::string company = text("CompanyName");
    const std::string internal = text("InternalProductName");
    // The finding points at the key that is empty, CompanyName first when both are, and at the
    // section header when that key is absent. With an empty CompanyName and "App" as
    // InternalProductName, the record shown ends in "\-App".
    const int keyLine = company.empty() ? lineOf("CompanyName") : lineOf("InternalProductName");
    if (company.empty() || internal.empty())
        m_findings.Warning(name, keyLine ? keyLine : header,
                           "\"InternalProductName\" or \"CompanyName\" is empty: the product record is \"" +
                               std::string(Installer::kProductsKey) + "\\" + company + "-" + internal + "\"");
    if (text("ProductName").empty())
        m_findings.Warning(name, lineOf("ProductName") ? lineOf("ProductName") : header,
                           "\"ProductName\" is empty: messages and the default folder have no product name");
}

void DistributionChecker::CheckExecute()
{
    Component& root = m_tree.Root();
    const ScriptLines& lines = LinesOf(root.ScriptPath());
    for (InfCursor line(root.Handle(), "Execute"); line; line.Next()) {
        // Upper case is for the comparison alone; the finding quotes the condition as written. An
        // empty condition passes.
        const std::string condition = ToUpperAnsi(line.Text(5));
        if (!condition.empty() && condition != "WINSOCK2" && condition != "HTMLHELP")
            m_findings.Error(NameOf(root), lines.LineOf("Execute", line.Index()),
                             "[Execute] condition \"" + line.Text(5) + "\" is not WINSOCK2 or HTMLHELP");
    }
}

void DistributionChecker::CheckSetupTypes()
{
    Component& root = m_tree.Root();
    const std::string name = NameOf(root);
    const ScriptLines& lines = LinesOf(root.ScriptPath());
    InfCursor installDefault(root.Handle(), "Settings", "InstallDefault");
    const int at = installDefault ? lines.LineOf("Settings", installDefault.Index()) : 0;
    // Other bits in the mask are dropped, since only these three types are tried below.
    const unsigned offered = root.SetupTypeMaskValue() & (kSetupTypical | kSetupMinimal | kSetupCustom);
    if (!offered) {
        m_findings.Error(name, at, "setup.inf offers no setup type (\"InstallDefault\" is 0,0,0)");
        return;
    }
    bool anyValid = false;
    for (int type : {kSetupTypical, kSetupMinimal, kSetupCustom}) {
        if (!(offered & static_cast<unsigned>(type)))
            continue;
        // The selection has to be made before it is judged, as the validity test and
        // SelectionProblem both read the flags this call sets.
        root.SelectBySetupType(type, true);
        if (root.IsSelectionValid()) {
            anyValid = true;
            continue;
        }
        std::string problem = SelectionProblem(root);
        // IsSelectionValid decides and SelectionProblem only supplies the words, so its text may
        // be empty and a general phrase takes its place. One failing type is a warning; it becomes
        // an error below only when no offered type passes.
        m_findings.Warning(name, at,
                           "setup type " + SetupTypeName(type) + " preselects no valid selection: " +
                               (problem.empty() ? "the selection is not valid" : problem));
    }
    if (!anyValid)
        m_findings.Error(name, at, "no setup type gives a valid selection");
    // CheckInstructions uses the same tree afterwards, so the last trial must not leave its
    // selection behind.
    root.SetSelected(false, true);
}

void DistributionChecker::CheckInstructions(const std::string& fileName)
{
    // Without a loaded tree there are no components to compare the file with, and Check has
    // already reported why.
    if (!m_bLoaded)
        return;
    // The name is appended without a separator, so the base folder has to end in one.
    const std::string path = IsRootedInstructionsName(fileName)
                                 ? fileName
                                 : InstructionsBaseFolder(2, std::string(), m_tree.Folder()) + fileName;
    InfFile file;
    if (!file.OpenScript(path.c_str())) {
        m_findings.Error(fileName, static_cast<int>(file.OpenErrorLine()),
                         "cannot read the instructions file: " + ErrorLine(file.OpenError()));
        return;
    }
    ScriptLines lines;
    lines.Load(path);
    HINF inf = file.Handle();

    // Typical applies when the file has no SetupType line. 0 marks a value that cannot be used: it
    // was reported already, and the selection is then not judged. If the key is repeated, the last
    // line counts.
    int type = kSetupTypical;
    for (InfCursor line(inf, "Install"); line; line.Next()) {
        const int at = lines.LineOf("Install", line.Index());
        const std::string key = line.Key();
        if (!IsInstructionsKey(key)) {
            m_findings.Warning(fileName, at, "[Install] key \"" + key + "\" is not known to setup");
            continue;
        }
        if (lstrcmpiA(key.c_str(), "SubDirectory") == 0) {
            if (FolderEscapeOf(line.Text(1)) != FolderEscape::kNone)
                m_findings.Warning(fileName, at,
                                   "\"SubDirectory\" \"" + line.Text(1) +
                                       "\" leaves the programs folder: setup ignores it");
            continue;
        }
        if (lstrcmpiA(key.c_str(), "SetupType") == 0) {
            int value = 0;
            if (!line.Number(1, value)) {
                m_findings.Error(fileName, at, "SetupType \"" + line.Text(1) + "\" is not a number");
                type = 0;
            } else if (!IsSetupTypeValue(value)) {
                m_findings.Error(fileName, at,
                                 "SetupType " + std::to_string(value) + " is not a setup type (1, 2, 4, 16, 32 or 64)");
                type = 0;
            } else {
                type = value;
            }
            continue;
        }
        // SubDirectory and SetupType have been dealt with above, so the keys that get here are
        // numeric ones, and an empty value is accepted.
        if (NonEmptyNonNumber(line, 1))
            m_findings.Warning(fileName, at, "\"" + key + "\" field 1 is \"" + line.Text(1) + "\", not a number");
    }

    // The selection a silent run makes from this file.
    Component& root = m_tree.Root();
    // An empty [Components] section still counts as a list, one that selects nothing; only a
    // missing section makes the run start from the whole tree.
    const bool listed = SetupGetLineCountA(inf, "Components") >= 0;
    const int header = lines.HeaderOf("Components");
    if (listed) {
        // The flags are cleared first, so that the selection judged below comes from this file's
        // lines and not from an earlier check.
        root.SetSelected(false, true);
        for (InfCursor line(inf, "Components"); line; line.Next()) {
            const std::string wanted = line.Key();
            Component* match = nullptr;
            for (Component* component : m_tree.Components())
                if (!match && lstrcmpiA(component->FileName().c_str(), wanted.c_str()) == 0)
                    match = component;
            if (match)
                match->SetSelected(true, false);
            else
                m_findings.Warning(fileName, lines.LineOf("Components", line.Index()),
                                   "[Components] names \"" + wanted + "\", which is no component of the distribution");
        }
    } else {
        root.SetSelected(true, true);
    }
    if (listed && (type == kSetupReinstall || type == kSetupRemoveAll))
        m_findings.Warning(
            fileName, header,
            "[Components] is not read by SetupType " + std::to_string(type) + ": " +
                (type == kSetupReinstall ? "the installed components are installed again" : "everything is removed"));
    // Reinstall and remove-all take no selection from the file, and type 0 is unusable, so a valid
    // selection is demanded only for the four types here.
    const bool choosesSelection = type == kSetupTypical || type == kSetupMinimal || type == kSetupCustom ||
                                  type == kSetupAddRemove;
    if (choosesSelection && !root.IsSelectionValid()) {
        std::string problem = SelectionProblem(root);
        m_findings.Error(fileName, header, "the selection is not valid: " + (problem.empty() ? "?" : problem));
    }
    // Several instructions files can be checked one after another on the same tree, so each call
    // leaves the selection cleared.
    root.SetSelected(false, true);
}
