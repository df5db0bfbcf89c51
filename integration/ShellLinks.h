#pragma once
#include <windows.h>

#include <shlobj.h>

#include <string>

class Component;
class SetupLog;
class StepContext;
struct ShellLinkGroup;

// "<product key>\Links": the group folders, and per component script the shortcuts it made.
std::string LinksKeyOf(const std::string& productKey);
std::string ComponentLinksKeyOf(const std::string& productKey, const std::string& scriptFileName);
// The Programs or desktop folder: the common one only for an all-users group on NT.
int ProgramsFolderId(bool allUsers, bool nt);
int DesktopFolderId(bool allUsers, bool nt);
// "<folder>\<name>.lnk"
std::string ShortcutPath(const std::string& folder, const std::string& name);
// The same path with ".pif" in place of its own extension.
std::string PifPathOf(const std::string& path);

bool GetSpecialFolderPath(int csidl, std::string& path);

// The shortcuts of one component, written and removed with one shell-link object.
class ShellLinks {
public:
    ShellLinks(StepContext& context, IShellLinkA* shellLink);

    // The component's shortcuts of one group into one folder; in the desktop pass only the
    // lines that ask for the desktop.
    void Create(Component& component, const ShellLinkGroup& group, const std::string& folder, bool desktopPass);
    // Every shortcut recorded for the component, then its record.
    static void Remove(StepContext& context, Component& component);

private:
    bool SaveOne(Component& component, const std::string& file);

    StepContext& m_context;
    IShellLinkA* m_pShellLink;
};
