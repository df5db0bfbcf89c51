#include "engine/Installer.h"

// Not written yet.
bool Installer::ReadInstructions(const char*) { return false; }
