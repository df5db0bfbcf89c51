#pragma once
#include <string>

// A file the run replaced or deleted, and the copy of it saved next to it.
struct BackupEntry {
    std::string strFile;
    std::string strBackup;
};
