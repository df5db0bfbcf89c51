#include "components/Component.h"

#include "engine/Installer.h"
#include "integration/Cabinet.h"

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

Component::Component(Installer* installer, Component* parent) : m_pInstaller(installer), m_pParent(parent)
{
    if (installer)
        installer->AttachComponent(this);
}

Component::~Component()
{
    ReleaseChildren();
    // The root is the installer itself, which keeps no entry for itself once it is going.
    if (m_pInstaller && static_cast<Component*>(m_pInstaller) != this)
        m_pInstaller->DetachComponent(this);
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
    std::string path = m_pInstaller->FindScript(fileName);
    if (path.empty())
        return false;
    return OpenScript(path.c_str());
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
            m_pInstaller->m_linkGroups.push_back(group);
        } while (NextLine());
    }
    return true;
}

int Component::LoadChildren(bool recursive)
{
    SetupLog& log = m_pInstaller->m_log;
    LogIndent indent(log);
    ReleaseChildren();
    int count = 0;
    if (!FindLine("Components"))
        return 0;
    do {
        std::string name = GetString(0, "");
        log.Write("Component \"").Write(name).Write("\" : ");
        Component* child = new Component(m_pInstaller, this);
        ComponentFlags flags = DecodeComponentFlags(GetInt(2, kKindGroup));
        child->m_nKind = flags.nKind;
        child->m_bHidden = flags.bHidden;
        log.Write("\tflags : ").Write(ComponentKindName(flags.nKind)).Write("\t, Loading - ");
        std::string folder = GetString(1, "");
        if (child->LoadFromScript(name.c_str())) {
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
            std::string cabinetPath = m_pInstaller->m_strSourcePath + "\\" + cabinet;
            ExtractFromCabinet(cabinetPath, picture, m_pInstaller->m_workFolder.Path(), &m_pInstaller->m_log);
        }
        list.push_back(picture);
    } while (NextLine());
}

void Component::UpdateDiskSpaceEntry()
{
    // The disk-space list exists only between a rebuild and the preparation of the file queue.
    if (!m_pInstaller || !m_pInstaller->m_pDiskSpaceList)
        return;
    DiskSpaceList& list = *m_pInstaller->m_pDiskSpaceList;
    switch (m_nState) {
    case 0: list.RemoveSection(*this, "DefaultInstall"); break;
    case kSelected: list.AddSection(*this, "DefaultInstall"); break;
    case kInstalled: list.AddSection(*this, "DefaultUninstall"); break;
    default: list.RemoveSection(*this, "DefaultUninstall"); break;
    }
}
