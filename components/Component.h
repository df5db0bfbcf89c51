#pragma once
#include "components/ComponentRoot.h"
#include "script/InfFile.h"

#include <string>
#include <vector>

enum ComponentKind { kKindOptional = 0, kKindGroup = 10, kKindRequired = 11 };

enum ComponentState : unsigned {
    kSelected = 1,  // wanted after this run
    kInstalled = 2, // present before this run
};

// Setup types; also the bits of a component's setup-type mask.
enum SetupType {
    kSetupTypical = 1,
    kSetupMinimal = 2,
    kSetupCustom = 4,
    kSetupAddRemove = 16,
    kSetupReinstall = 32,
    kSetupRemoveAll = 64,
};

// Kind and hidden flag from field 2 of a [Components] line (100 and more means hidden).
struct ComponentFlags {
    int nKind;
    bool bHidden;
};
ComponentFlags DecodeComponentFlags(int value);
const char* ComponentKindName(int kind);

// Setup-type mask from the "InstallDefault" fields; 7 when the line is absent.
unsigned SetupTypeMask(bool hasLine, int typical, int minimal, int custom);

// How a folder name meant to lie below another one gets out of it: by naming a drive, a stream
// or a share ("X:", ":", a "\\" start; one leading "\" is only the join's separator), or by
// climbing above its start with ".." (names of dots and spaces only count as "..").
enum class FolderEscape { kNone, kAbsolute, kClimbs };
FolderEscape FolderEscapeOf(const std::string& folder);

// One component of the product: one setup script and its children. Reference counted by its
// owners; registered in its tree's list of all components for its whole life.
class Component : public InfFile {
public:
    Component(ComponentRoot* tree, Component* parent);
    ~Component() override;

    bool OpenScript(const char* path) override;
    bool LoadSettings() override;
    bool LoadFromScript(const char* fileName);
    // The full path of the script this component was opened from.
    const std::string& ScriptPath() const { return m_strScriptPath; }
    // The script at `path` is this component's or an ancestor's: loading it below would repeat forever.
    bool RepeatsScriptOnPath(const std::string& path) const;
    int LoadChildren(bool recursive);

    void AddRef() { ++m_nRefCount; }
    void Release();

    bool IsSelected() const { return (m_nState & kSelected) != 0; }
    bool IsInstalled() const { return (m_nState & kInstalled) != 0; }
    unsigned State() const { return m_nState; }
    bool IsToInstall() const { return m_nState == kSelected; }
    bool IsToRemove() const { return m_nState == kInstalled; }
    void SetSelected(bool value, bool recursive);
    void SetInstalled(bool value, bool recursive);
    void SelectBySetupType(int type, bool recursive);
    bool IsSelectionValid() const;
    void AddBillboards(std::vector<std::string>& list);
    void UpdateDiskSpaceEntry();

    int Kind() const { return m_nKind; }
    void SetKind(int kind) { m_nKind = kind; }
    bool IsHidden() const { return m_bHidden; }
    const std::string& Folder() const { return m_strFolder; }
    // Full folder path, computed when the directory ids are set.
    const std::string& FullFolder() const { return m_strFullFolder; }
    void SetFullFolder(const std::string& folder) { m_strFullFolder = folder; }
    void SetFolder(const std::string& folder) { m_strFolder = folder; }
    const std::string& Title() const { return m_strTitle; }
    unsigned SetupTypeMaskValue() const { return m_nSetupTypeMask; }
    const std::vector<Component*>& Children() const { return m_children; }
    Component* Parent() const { return m_pParent; }
    ComponentRoot* Owner() const { return m_pTree; }

protected:
    void ReleaseChildren();
    bool LoadComponentSettings();
    // The root is the tree itself: it keeps no entry in its own list once it is going.
    void AttachAsRoot(ComponentRoot* tree)
    {
        m_pTree = tree;
        m_bRoot = true;
    }

    unsigned m_nState = 0;
    int m_nRefCount = 0;
    ComponentRoot* m_pTree = nullptr;
    bool m_bRoot = false;
    std::string m_strFolder;
    std::string m_strFullFolder;
    int m_nKind = kKindGroup;
    bool m_bHidden = false;
    std::vector<Component*> m_children;
    Component* m_pParent = nullptr;
    std::string m_strTitle;
    unsigned m_nSetupTypeMask = 7;
    std::string m_strScriptPath;

private:
    // Why the child of a [Components] line is left out (logged after its name), or empty.
    std::string RefusedChildReason(const std::string& folder, const std::string& scriptPath) const;
    bool AllChildrenValid() const;
    bool HasSelectedGroupSibling() const;
};
