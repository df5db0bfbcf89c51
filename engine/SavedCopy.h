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

// How a copy's name is claimed: `isTaken` tells a name some file already has (the caller may
// know its folder's listing); `claiming` is told a name just before the copy is created under it,
// so that a half copy can be found again whenever the run dies; `released` is told a claimed name
// the copy did not get after all.
struct CopyNaming {
    std::function<bool(const std::string&)> isTaken;
    std::function<void(const std::string&)> claiming;
    std::function<void(const std::string&)> released;
};

// 0 on success, else the error that stopped it (ERROR_FILE_NOT_FOUND: there is nothing to save;
// a sharing violation: the file is in use). A failed copy is deleted. The copy has normal
// attributes and the original's time of last change.
DWORD SaveCopyNextTo(const std::string& file, const char* suffix, SavedCopy& saved, const CopyNaming& naming);

// Renames `file` itself to the first name SaveCopyNextTo would give its copy: the file becomes its
// own saved copy and keeps its attributes and times (`saved.dwAttributes` is left to the caller).
// 0 on success, else the error of the move, with the file where it was.
DWORD MoveAsideNextTo(const std::string& file, const char* suffix, SavedCopy& saved, const CopyNaming& naming);

// Someone holds the file open without sharing it: it cannot be read or changed now.
bool IsSharingError(DWORD error);
// A deletion refused because the file is in use: held open, or on Windows a running program or a
// loaded library (access denied). A read-only file refuses with access denied too, and is not in use.
bool IsDeletionRefusedInUse(DWORD error, const std::string& file);
