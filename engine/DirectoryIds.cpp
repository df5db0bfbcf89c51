#include "engine/DirectoryIds.h"

#include "engine/Installer.h"

#include <cstdio>
#include <vector>

std::string JoinComponentFolder(const std::string& parent, const std::string& name)
{
    if (name.empty())
        return parent;
    std::string folder = parent;
    if (folder.empty() || (folder.back() != '\\' && folder.back() != '/'))
        folder += '\\';
    folder.append(name, name[0] == '\\' ? 1 : 0, std::string::npos);
    return folder;
}

std::string ComponentFolderBelow(const std::string& destination, const Component& component)
{
    std::vector<const Component*> chain;
    for (const Component* level = &component; level && level->Parent(); level = level->Parent())
        chain.push_back(level);
    std::string folder = destination;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        folder = JoinComponentFolder(folder, (*it)->Folder());
    return folder;
}

std::string PlaceholderOf(unsigned id)
{
    char text[16];
    std::snprintf(text, sizeof text, "%%%u%%", id);
    return text;
}

std::string ReplaceAll(const std::string& text, const std::string& from, const std::string& to)
{
    if (from.empty())
        return text;
    std::string result;
    size_t start = 0;
    for (size_t hit = text.find(from); hit != std::string::npos; hit = text.find(from, start)) {
        result.append(text, start, hit - start).append(to);
        start = hit + from.size();
    }
    return result.append(text, start, std::string::npos);
}

namespace {
void SetId(SetupLog& log, Component& component, unsigned id, const std::string& folder)
{
    if (!SetupSetDirectoryIdA(component.Handle(), id, folder.c_str())) {
        DWORD error = GetLastError();
        log.Printf("SetupSetDirectoryId(%s, %u, \"%s\") failed: %s\n", component.FileName().c_str(), id,
                   folder.c_str(), InfFile::ErrorText(error).c_str());
    }
}

// Depth first from `component` down, each folder below its parent's.
void AssignFolders(SetupLog& log, Component& component, const std::string& parentFolder)
{
    std::string folder = JoinComponentFolder(parentFolder, component.Folder());
    component.SetFullFolder(folder);
    SetId(log, component, kDirIdComponent, folder);
    for (Component* child : component.Children())
        AssignFolders(log, *child, folder);
}
} // namespace

void Installer::SetDirectoryIds()
{
    if (m_bDirIdsSet)
        return;
    // The main script installs straight into the destination folder.
    m_strFolder.clear();
    AssignFolders(m_log, *this, m_strDestinationPath);
    for (Component* component : m_components)
        SetId(m_log, *component, kDirIdDestination, m_strDestinationPath);
    m_bDirIdsSet = true;
}

void Installer::SetComponentDirectoryIds(Component& component)
{
    SetDirectoryIds();
    SetId(m_log, component, kDirIdComponent, component.FullFolder());
    SetId(m_log, component, kDirIdDestination, m_strDestinationPath);
}

std::string Installer::ExpandPathPlaceholders(const std::string& text) const
{
    std::string distribution = m_strExtractorPath.empty() ? m_strSourcePath : FolderOfPath(m_strExtractorPath);
    std::string result = ReplaceAll(text, PlaceholderOf(kDirIdComponent), m_strDestinationPath);
    result = ReplaceAll(result, PlaceholderOf(kDirIdDestination), m_strDestinationPath);
    return ReplaceAll(result, PlaceholderOf(kDirIdDistribution), distribution);
}
