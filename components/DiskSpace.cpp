#include "engine/Installer.h"

// Not written yet.
void Installer::RebuildDiskSpaceList() {}
LONGLONG Installer::SpaceRequiredOnDrive(const char*) const { return 0; }
void Installer::FreeDiskSpaceList() { m_pDiskSpaceList.reset(); }
bool DiskFreeSpace(const char*, ULONGLONG& bytes)
{
    bytes = 0;
    return false;
}
