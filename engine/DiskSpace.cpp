#include "components/DiskSpaceRules.h"
#include "engine/Installer.h"

#include "base/SystemLibrary.h"

void Installer::RebuildDiskSpaceList()
{
    FreeDiskSpaceList();
    // Like a list made with SPDSL_IGNORE_DISK: it only reads the sizes of files, never the disk's state.
    m_pDiskSpaceList = std::make_unique<DiskSpaceList>();
    SetDirectoryIds();
    for (Component* component : m_components)
        component->UpdateDiskSpaceEntry();
}

LONGLONG Installer::SpaceRequiredOnDrive(const char* drive) const
{
    return m_pDiskSpaceList ? m_pDiskSpaceList->SpaceRequiredOnDrive(drive) : 0;
}

void Installer::FreeDiskSpaceList() { m_pDiskSpaceList.reset(); }

ULONGLONG ClusterFreeBytes(DWORD sectorsPerCluster, DWORD bytesPerSector, DWORD freeClusters)
{
    ULONGLONG bytes = static_cast<ULONGLONG>(sectorsPerCluster) * bytesPerSector * freeClusters;
    return bytes > 0xFFFFFFFFull ? 0xFFFFFFFFull : bytes;
}

bool DiskFreeSpace(const char* root, ULONGLONG& bytes)
{
    bytes = 0;
    using FreeSpaceExFn = BOOL(WINAPI*)(LPCSTR, PULARGE_INTEGER, PULARGE_INTEGER, PULARGE_INTEGER);
    // Not on the first Windows 95: bound at run time.
    auto freeSpaceEx = GetProcAddressAs<FreeSpaceExFn>(GetModuleHandleA("kernel32.dll"), "GetDiskFreeSpaceExA");
    if (freeSpaceEx) {
        ULARGE_INTEGER available, total, free;
        if (!freeSpaceEx(root, &available, &total, &free))
            return false;
        bytes = available.QuadPart;
        return true;
    }
    DWORD sectors = 0, sectorBytes = 0, freeClusters = 0, clusters = 0;
    if (!GetDiskFreeSpaceA(root, &sectors, &sectorBytes, &freeClusters, &clusters))
        return false;
    bytes = ClusterFreeBytes(sectors, sectorBytes, freeClusters);
    return true;
}
