#include "engine/Installer.h"
#include "engine/InstallError.h"

// Not written yet.
void Installer::CopySetupFiles() { throw InstallAborted(); }
