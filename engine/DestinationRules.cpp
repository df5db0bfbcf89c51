#include "engine/Installer.h"

DWORD Installer::RefuseUnsafeDestination() { return 0; }
