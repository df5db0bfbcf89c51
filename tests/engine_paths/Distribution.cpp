#include "Distribution.h"

#include "e2esupport/TextFiles.h"


Distribution::Distribution() : m_folder("ep") {}

Distribution::~Distribution() = default;

std::string Distribution::Write(const std::string& relative, const std::string& bytes) const
{
    m_folder.WriteBytes(relative, bytes);
    return PathOf(relative);
}

std::string Distribution::WriteScript(const std::string& relative, const std::string& body) const
{
    return Write(relative, "[Version]\r\nSignature=\"$Windows NT$\"\r\n" + body);
}

bool Distribution::Load(Installer& installer) const
{
    installer.m_strSearchPath = Path();
    installer.m_strSourcePath = Path();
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

std::string ReadWholeFile(const std::string& path) { return e2e::ReadFileBytes(path).value_or(std::string()); }
