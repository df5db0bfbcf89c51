#pragma once
#include <windows.h>

#include <string>

// The small rules the disk-space list is computed by.

// The drive a path lies on as the list keys it: "C:" (upper case) for a drive letter,
// "\\SERVER\SHARE" for a network path, empty for anything else.
std::string DriveOfPath(const std::string& path);

// Bytes rounded up to whole clusters; a cluster size of 0 or 1 leaves them as they are.
long long RoundUpToCluster(long long bytes, unsigned long cluster);

// What copying a source of `source` bytes needs on the target's drive when it replaces a target
// of `existing` bytes (negative: no target). Both occupy whole clusters.
long long CopyRequirement(long long source, long long existing, unsigned long cluster);

// What deleting a target of `existing` bytes (negative: no target) gives back.
long long DeleteRequirement(long long existing, unsigned long cluster);

// One item of a CopyFiles= or DelFiles= directive: a file-list section, or with a leading "@"
// a single file.
struct FileListItem {
    bool bSingleFile = false;
    std::string strName;
};
FileListItem ParseFileListItem(const std::string& item);

// The older free-space query's answer: sectors per cluster x bytes per sector x free clusters,
// limited to 32 bits.
ULONGLONG ClusterFreeBytes(DWORD sectorsPerCluster, DWORD bytesPerSector, DWORD freeClusters);
