#include "engine/Installer.h"
#include "engine/InstallError.h"

// Not written yet.
void Installer::PrepareInstallation() { RaiseError(ERROR_CALL_NOT_IMPLEMENTED); }
void Installer::CloseQueue() { m_pQueue.reset(); }
