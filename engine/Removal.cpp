#include "engine/Installer.h"

// Not written yet.
void Installer::RemoveComponentFolders() {}
bool Installer::DeleteSetupProgram(bool) { return false; }
bool ScheduleRename(const std::string&, const char*) { return false; }
