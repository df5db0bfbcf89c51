#pragma once
#include <windows.h>

#include <string>

// A file the run replaced or deleted, and the copy of it saved next to it.
struct BackupEntry {
    std::string strFile;
    std::string strBackup;
    // The file's own attributes, given back with it.
    DWORD dwAttributes = FILE_ATTRIBUTE_NORMAL;
};
