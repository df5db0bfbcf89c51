/*
 * Compares the script's components with those already installed and gives the chosen setup type as
 * text. AdjustInstalledComponents sets both marks of each component from the stored list, and
 * HasChanges later looks for components where the two differ.
 */
#include "engine/Installer.h"

#include "base/AnsiText.h"
#include "base/Messages.h"
#include "resources/resource.h"


void Installer::AdjustInstalledComponents()
{
    LogIndent indent(m_log);
    std::string installed = ToLowerAnsi(m_strInstalledComponents);
    for (Component* component : m_components) {
        // The commas make whole names match: in ",setup.inf,tools.inf," the name tools.inf is
        // found but ools.inf is not. The stored list must therefore begin and end with a comma.
        std::string needle = "," + ToLowerAnsi(component->FileName()) + ",";
        bool isInstalled = installed.find(needle) != std::string::npos;
        component->SetInstalled(isInstalled, false);
        // The selection starts out equal to what is installed, so HasChanges reports only what is
        // chosen afterwards.
        component->SetSelected(isInstalled, false);
        m_log.Write("\"").Write(component->FileName()).Write("\"");
        m_log.Write(isInstalled ? " already installed" : " not installed").EndLine();
    }
}

// A component to add and one to remove both count; without components the answer is false.
bool Installer::HasChanges() const
{
    for (const Component* component : m_components)
        if (component->IsInstalled() != component->IsSelected())
            return true;
    return false;
}

bool Installer::HasVisibleComponents() const
{
    for (const Component* component : m_components)
        if (!component->IsHidden() && lstrcmpiA(component->FileName().c_str(), "setup.inf") != 0)
            return true;
    return false;
}

// Returns null for a type without a text, so callers must check before using it.
const char* Installer::SetupTypeText() const
{
    UINT id;
    switch (m_nSetupType) {
    case kSetupTypical: id = IDS_SETUP_TYPE_TYPICAL; break;
    case kSetupMinimal: id = IDS_SETUP_TYPE_MINIMAL; break;
    case kSetupCustom: id = IDS_SETUP_TYPE_CUSTOM; break;
    case kSetupAddRemove: id = IDS_SETUP_TYPE_ADD_REMOVE; break;
    case kSetupReinstall: id = IDS_SETUP_TYPE_REINSTALL; break;
    case kSetupRemoveAll: id = IDS_SETUP_TYPE_REMOVE_ALL; break;
    default: return nullptr;
    }
    // Loaded at the time of the call; kept until the next call.
    static thread_local std::string text;
    // Overwrites the text of the previous call on this thread, so a caller that needs two texts
    // must copy the first.
    text = LoadResourceString(id);
    return text.c_str();
}
