#include "engine/Installer.h"

// Not written yet.
void Installer::SetDirectoryIds() { m_bDirIdsSet = true; }
std::string Installer::ExpandPathPlaceholders(const std::string& text) const { return text; }
