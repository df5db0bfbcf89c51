#include "engine/BackupWay.h"

#include "base/Handles.h"

BackupWay ChooseBackupWay(bool bSystemFile, DWORD dwAttributes, const std::function<bool()>& beginsLikeProgram)
{
    const DWORD kStays = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                         FILE_ATTRIBUTE_DIRECTORY;
    if (bSystemFile || dwAttributes == INVALID_FILE_ATTRIBUTES || (dwAttributes & kStays))
        return BackupWay::kCopy;
    return beginsLikeProgram() ? BackupWay::kCopy : BackupWay::kMoveAside;
}

bool BeginsLikeProgram(const std::string& file)
{
    UniqueFile handle(CreateFileA(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!handle)
        return true;
    char header[2] = {};
    DWORD read = 0;
    if (!ReadFile(handle.get(), header, sizeof header, &read, nullptr))
        return true;
    // A file shorter than a header is no program.
    return read == sizeof header && ((header[0] == 'M' && header[1] == 'Z') || (header[0] == 'Z' && header[1] == 'M'));
}
