#pragma once
#include "base/SetupLog.h"
#include "components/Component.h"
#include "components/ComponentRoot.h"

#include <memory>
#include <string>
#include <vector>

// A distribution's component tree loaded the way setup.exe loads it (the same component code),
// with the distribution folder as the only place scripts are looked for. It logs nowhere and
// changes nothing: no working folder, no disk-space list, no directory ids.
class DistributionTree final : public ComponentRoot {
public:
    explicit DistributionTree(const std::string& folder);
    ~DistributionTree();
    DistributionTree(const DistributionTree&) = delete;
    DistributionTree& operator=(const DistributionTree&) = delete;

    // Opens setup.inf and loads every component below it; false when setup.inf cannot be opened
    // (OpenError() of Root() says why, 0 when it is missing).
    bool Load();
    Component& Root() { return *m_pRoot; }
    const std::vector<Component*>& Components() const { return m_components; }
    const std::string& Folder() const { return m_strFolder; }
    // A script's path as the findings name it: relative to the distribution folder.
    std::string RelativeName(const std::string& path) const;

    void AttachComponent(Component* component) override { m_components.push_back(component); }
    void DetachComponent(Component* component) override;
    std::string FindScript(const char* fileName) const override;
    void AddLinkGroup(const ShellLinkGroup&) override {}
    SetupLog& Log() override { return m_log; }
    const std::string& SourcePath() const override { return m_strFolder; }
    const std::string& WorkFolderPath() const override { return m_strNoFolder; }
    DiskSpaceList* DiskSpace() override { return nullptr; }
    void SetComponentDirectoryIds(Component&) override {}

private:
    std::string m_strFolder;
    std::string m_strNoFolder;
    SetupLog m_log; // never opened
    std::vector<Component*> m_components;
    std::unique_ptr<Component> m_pRoot;
};
