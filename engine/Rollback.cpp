#include "engine/Installer.h"

// Not written yet.
bool Installer::BackupFile(const std::string&) { return false; }
void Installer::DismissInstallation(bool) { CloseQueue(); }
