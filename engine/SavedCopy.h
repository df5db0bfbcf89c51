#pragma once
#include <windows.h>

#include <functional>
#include <string>

// A copy of a file saved next to it before the run changes it (".backup", ".bckp"). The copy
// always takes a name that no file has yet, so it can never be the administrator's own file:
// `file` + suffix, else `file` + ".2" + suffix, ".3", ...
struct SavedCopy {
    std::string strCopy;
    DWORD dwAttributes = FILE_ATTRIBUTE_NORMAL; // of the original
};

// 0 on success, else the error that stopped it (ERROR_FILE_NOT_FOUND: there is nothing to save;
// a sharing violation: the file is in use). `created` is told the copy's name once the copy
// exists, before any byte is written, so that a half copy can be found again. A failed copy is
// deleted. The copy has normal attributes and the original's time of last change.
DWORD SaveCopyNextTo(const std::string& file, const char* suffix, SavedCopy& saved,
                     const std::function<void(const std::string&)>& created);

// Someone holds the file open without sharing it: it cannot be read or changed now.
bool IsSharingError(DWORD error);
// A deletion refused because the file is in use: held open, or on Windows a running program or a
// loaded library (access denied). A read-only file refuses with access denied too, and is not in use.
bool IsDeletionRefusedInUse(DWORD error, const std::string& file);
