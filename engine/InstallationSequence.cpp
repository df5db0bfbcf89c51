#include "engine/Installer.h"

DWORD Installer::RunInstallation()
{
    // The ordered installation steps are not part of this program yet.
    m_log.Write("RunInstallation: the installation sequence is not available").EndLine();
    return ERROR_CALL_NOT_IMPLEMENTED;
}

void Installer::DoFilesInstallation() {}
void Installer::InstallFiles(Component&) {}
void Installer::DoRegistryInstallation() {}
void Installer::InstallRegistry(Component&) {}
void Installer::InstallFinish() {}
