#include "components/Component.h"

#include "base/AnsiText.h"
#include "base/Cabinet.h"
#include "base/Paths.h"
#include "base/SetupLog.h"
#include "components/DiskSpaceList.h"
#include "components/ShellLinkGroup.h"

ComponentFlags DecodeComponentFlags(int value)
{
    ComponentFlags flags = {kKindGroup, false};
    if (value >= 100) {
        flags.bHidden = true;
        value -= 100;
    }
    if (value == kKindGroup)
        flags.nKind = kKindGroup;
    else if (value == kKindRequired)
        flags.nKind = kKindRequired;
    else
        flags.nKind = kKindOptional;
    return flags;
}

const char* ComponentKindName(int kind)
{
    switch (kind) {
    case kKindGroup: return "Group";
    case kKindOptional: return "Optional";
    default: return "Required";
    }
}

unsigned SetupTypeMask(bool hasLine, int typical, int minimal, int custom)
{
    if (!hasLine)
        return kSetupTypical | kSetupMinimal | kSetupCustom;
    unsigned mask = 0;
    if (typical)
        mask |= kSetupTypical;
    if (minimal)
        mask |= kSetupMinimal;
    if (custom)
        mask |= kSetupCustom;
    return mask;
}

namespace {
bool IsFolderSeparator(char c) { return c == '\\' || c == '/'; }
} // namespace

FolderEscape FolderEscapeOf(const std::string& folder)
{
    if (folder.find(':') != std::string::npos)
        return FolderEscape::kAbsolute;
    if (folder.size() >= 2 && IsFolderSeparator(folder[0]) && IsFolderSeparator(folder[1]))
        return FolderEscape::kAbsolute;
    int depth = 0;
    std::string name;
    for (const char* p = folder.c_str();; p = CharNextA(p)) {
        if (*p && !IsFolderSeparator(*p)) {
            name.append(p, static_cast<size_t>(CharNextA(p) - p));
            continue;
        }
        if (!name.empty() && name != ".") {
            // The system drops trailing dots and spaces, so ".. " or "..." may well climb too.
            depth += name.find_first_not_of(". ") == std::string::npos ? -1 : 1;
            if (depth < 0)
                return FolderEscape::kClimbs;
        }
        name.clear();
        if (!*p)
            return FolderEscape::kNone;
    }
}

Component::Component(ComponentRoot* tree, Component* parent) : m_pTree(tree), m_pParent(parent)
{
    if (tree)
        tree->AttachComponent(this);
}

Component::~Component()
{
    ReleaseChildren();
    if (m_pTree && !m_bRoot)
        m_pTree->DetachComponent(this);
}

void Component::Release()
{
    if (--m_nRefCount <= 0)
        delete this;
}

void Component::ReleaseChildren()
{
    std::vector<Component*> children;
    children.swap(m_children);
    // Later children were created later: releasing them first keeps the list's tail cheap to trim.
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        (*it)->Release();
}

bool Component::LoadFromScript(const char* fileName)
{
    if (!fileName || !*fileName)
        return false;
    std::string path = m_pTree->FindScript(fileName);
    if (path.empty())
        return false;
    return OpenScript(path.c_str());
}

bool Component::OpenScript(const char* path)
{
    m_strScriptPath = path ? NormalizeFolderPath(path) : std::string();
    return InfFile::OpenScript(path);
}

bool Component::RepeatsScriptOnPath(const std::string& path) const
{
    std::string wanted = ToLowerAnsi(NormalizeFolderPath(path));
    if (wanted.empty())
        return false;
    for (const Component* level = this; level; level = level->m_pParent)
        if (ToLowerAnsi(level->m_strScriptPath) == wanted)
            return true;
    return false;
}

bool Component::LoadSettings() { return LoadComponentSettings(); }

bool Component::LoadComponentSettings()
{
    m_strTitle = GetSettingString("Settings", "Title", 1, "");
    if (FindLine("Settings", "InstallDefault"))
        m_nSetupTypeMask = SetupTypeMask(true, GetInt(1, 0), GetInt(2, 0), GetInt(3, 0));
    else
        m_nSetupTypeMask = SetupTypeMask(false, 0, 0, 0);
    if (FindLine("Shell links")) {
        do {
            ShellLinkGroup group;
            group.strKey = GetString(0, "");
            group.strText = GetString(1, "");
            group.nValue = GetInt(2, 0);
            m_pTree->AddLinkGroup(group);
        } while (NextLine());
    }
    return true;
}

int Component::LoadChildren(bool recursive)
{
    SetupLog& log = m_pTree->Log();
    LogIndent indent(log);
    ReleaseChildren();
    int count = 0;
    if (!FindLine("Components"))
        return 0;
    do {
        std::string name = GetString(0, "");
        std::string folder = GetString(1, "");
        int flagsValue = GetInt(2, kKindGroup);
        log.Write("Component \"").Write(name).Write("\" : ");
        std::string path = name.empty() ? std::string() : m_pTree->FindScript(name.c_str());
        std::string refused = RefusedChildReason(folder, path);
        if (!refused.empty()) {
            // Left out like a missing script: the rest of the tree still loads.
            log.Write(refused).Write(" - skipped").EndLine();
            continue;
        }
        Component* child = new Component(m_pTree, this);
        ComponentFlags flags = DecodeComponentFlags(flagsValue);
        child->m_nKind = flags.nKind;
        child->m_bHidden = flags.bHidden;
        log.Write("\tflags : ").Write(ComponentKindName(flags.nKind)).Write("\t, Loading - ");
        if (!path.empty() && child->OpenScript(path.c_str())) {
            log.Write("OK").EndLine();
            child->m_strFolder = folder;
            m_children.push_back(child);
            child->AddRef();
            ++count;
            if (recursive)
                count += child->LoadChildren(true);
        } else {
            log.Write("ERROR NOT FOUND").EndLine();
            delete child;
        }
    } while (NextLine());
    return count;
}

std::string Component::RefusedChildReason(const std::string& folder, const std::string& scriptPath) const
{
    // Nothing may install outside the product folder, nor a nested one outside its parent's.
    switch (FolderEscapeOf(folder)) {
    case FolderEscape::kAbsolute:
        return "folder \"" + folder + "\" leaves the product folder";
    case FolderEscape::kClimbs:
        if (m_pParent)
            return "folder \"" + folder + "\" leaves the folder of \"" + FileName() + "\"";
        return "folder \"" + folder + "\" leaves the product folder";
    case FolderEscape::kNone:
        break;
    }
    if (!scriptPath.empty() && RepeatsScriptOnPath(scriptPath))
        return "script \"" + scriptPath + "\" repeats a component above it";
    return std::string();
}

void Component::SetSelected(bool value, bool recursive)
{
    if (value)
        m_nState |= kSelected;
    else
        m_nState &= ~static_cast<unsigned>(kSelected);
    UpdateDiskSpaceEntry();
    if (recursive)
        for (Component* child : m_children)
            child->SetSelected(value, true);
}

void Component::SetInstalled(bool value, bool recursive)
{
    if (value)
        m_nState |= kInstalled;
    else
        m_nState &= ~static_cast<unsigned>(kInstalled);
    if (recursive)
        for (Component* child : m_children)
            child->SetInstalled(value, true);
}

void Component::SelectBySetupType(int type, bool recursive)
{
    SetSelected((m_nSetupTypeMask & static_cast<unsigned>(type)) != 0, false);
    if (recursive)
        for (Component* child : m_children)
            child->SelectBySetupType(type, true);
}

bool Component::AllChildrenValid() const
{
    for (const Component* child : m_children)
        if (!child->IsSelectionValid())
            return false;
    return true;
}

bool Component::HasSelectedGroupSibling() const
{
    if (!m_pParent)
        return false;
    for (const Component* sibling : m_pParent->m_children)
        if (sibling != this && sibling->m_nKind == kKindGroup && sibling->IsSelected())
            return true;
    return false;
}

bool Component::IsSelectionValid() const
{
    switch (m_nKind) {
    case kKindOptional:
        return !IsSelected() || AllChildrenValid();
    case kKindGroup:
        return IsSelected() ? AllChildrenValid() : HasSelectedGroupSibling();
    default:
        return IsSelected() && AllChildrenValid();
    }
}

void Component::AddBillboards(std::vector<std::string>& list)
{
    if (!FindLine("Billboards"))
        return;
    do {
        char picture[260];
        if (!GetStringInto(picture, sizeof picture, 0))
            continue;
        std::string cabinet = GetString(1, "");
        if (!cabinet.empty() && cabinet != picture) {
            std::string cabinetPath = JoinPath(m_pTree->SourcePath(), cabinet);
            ExtractFromCabinet(cabinetPath, picture, m_pTree->WorkFolderPath(), &m_pTree->Log());
        }
        list.push_back(picture);
    } while (NextLine());
}

void Component::UpdateDiskSpaceEntry()
{
    // The disk-space list exists only between a rebuild and the preparation of the file queue.
    DiskSpaceList* space = m_pTree ? m_pTree->DiskSpace() : nullptr;
    if (!space)
        return;
    DiskSpaceList& list = *space;
    switch (m_nState) {
    case 0: list.RemoveSection(*this, "DefaultInstall"); break;
    case kSelected: list.AddSection(*this, "DefaultInstall"); break;
    case kInstalled: list.AddSection(*this, "DefaultUninstall"); break;
    default: list.RemoveSection(*this, "DefaultUninstall"); break;
    }
}
