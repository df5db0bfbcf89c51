#include "base/TempFolder.h"

#include "base/FolderRemoval.h"

#include <windows.h>

TempFolder::~TempFolder() { Remove(); }

bool TempFolder::Create(const char* prefix)
{
    Remove();
    char tempPath[MAX_PATH + 1];
    DWORD n = GetTempPathA(MAX_PATH, tempPath);
    if (n == 0 || n > MAX_PATH)
        return false;
    char unique[MAX_PATH];
    // The name service creates a file to reserve the name; the folder takes its place.
    if (!GetTempFileNameA(tempPath, prefix, 0, unique))
        return false;
    DeleteFileA(unique);
    if (!CreateDirectoryA(unique, nullptr))
        return false;
    m_strPath = unique;
    return true;
}

void TempFolder::Remove()
{
    if (m_strPath.empty())
        return;
    RemoveFolderTree(m_strPath, kRemoveAll, FolderExclusions());
    m_strPath.clear();
}
