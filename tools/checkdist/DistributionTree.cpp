#include "DistributionTree.h"

#include "base/AnsiText.h"
#include "base/Paths.h"

#include <algorithm>

DistributionTree::DistributionTree(const std::string& folder) : m_strFolder(NormalizeFolderPath(folder))
{
    m_pRoot = std::make_unique<Component>(this, nullptr);
}

DistributionTree::~DistributionTree() { m_pRoot.reset(); }

bool DistributionTree::Load()
{
    if (!m_pRoot->LoadFromScript("setup.inf"))
        return false;
    // As at setup's start: the main script is always required.
    m_pRoot->SetKind(kKindRequired);
    m_pRoot->LoadChildren(true);
    return true;
}

void DistributionTree::DetachComponent(Component* component)
{
    auto it = std::find(m_components.begin(), m_components.end(), component);
    if (it != m_components.end())
        m_components.erase(it);
}

std::string DistributionTree::FindScript(const char* fileName) const
{
    char found[MAX_PATH];
    char* filePart = nullptr;
    DWORD n = SearchPathA(m_strFolder.c_str(), fileName, nullptr, MAX_PATH, found, &filePart);
    if (n == 0 || n >= MAX_PATH)
        return std::string();
    return found;
}

std::string DistributionTree::RelativeName(const std::string& path) const
{
    std::string normal = NormalizeFolderPath(path);
    std::string prefix = m_strFolder + "\\";
    if (normal.size() > prefix.size() && ToLowerAnsi(normal.substr(0, prefix.size())) == ToLowerAnsi(prefix))
        return normal.substr(prefix.size());
    return normal;
}
