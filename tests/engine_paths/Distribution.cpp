#include "Distribution.h"

#include "engine/FolderRemoval.h"

#include <fstream>
#include <sstream>

Distribution::Distribution()
{
    char temp[MAX_PATH], name[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    GetTempFileNameA(temp, "ep", 0, name);
    DeleteFileA(name);
    CreateDirectoryA(name, nullptr);
    m_path = name;
}

Distribution::~Distribution() { RemoveFolderTree(m_path, kRemoveAll, FolderExclusions()); }

std::string Distribution::Write(const std::string& relative, const std::string& bytes) const
{
    std::string path = PathOf(relative);
    for (size_t slash = path.find('\\', m_path.size() + 1); slash != std::string::npos;
         slash = path.find('\\', slash + 1))
        CreateDirectoryA(path.substr(0, slash).c_str(), nullptr);
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    return path;
}

std::string Distribution::WriteScript(const std::string& relative, const std::string& body) const
{
    return Write(relative, "[Version]\r\nSignature=\"$Windows NT$\"\r\n" + body);
}

bool Distribution::Load(Installer& installer) const
{
    installer.m_strSearchPath = m_path;
    installer.m_strSourcePath = m_path;
    if (!installer.OpenScript(PathOf("setup.inf").c_str()))
        return false;
    installer.LoadChildren(true);
    installer.SetKind(kKindRequired);
    return true;
}

Component* FindComponent(Installer& installer, const std::string& fileName)
{
    for (Component* component : installer.Components())
        if (component->FileName() == fileName)
            return component;
    return nullptr;
}

std::string ReadWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}
