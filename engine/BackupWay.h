#pragma once
#include <windows.h>

#include <functional>
#include <string>

// How a file that a copy is about to overwrite is saved first.
enum class BackupWay {
    kCopy,      // copied next to itself; it stays in place for the platform's own checks
    kMoveAside, // renamed to its backup name: no bytes move, and the copy finds no target
};

// A copy that finds no target skips what the platform does with one: the version comparison of
// SP_COPY_NEWER (so only a file that cannot carry a version, one that does not begin like a
// program or library, may go aside; a name listed in "Copy.files.System" is always compared) and
// the refusal to overwrite a read-only file (a read-only, hidden or system file stays, as does
// anything whose attributes are unknown). `beginsLikeProgram` is asked only when the rest allows
// a move.
BackupWay ChooseBackupWay(bool bSystemFile, DWORD dwAttributes, const std::function<bool()>& beginsLikeProgram);

// Whether the file begins with a program's header ("MZ", or its "ZM" variant): only such files
// hold version resources. True when it cannot be read, so that the file is treated as one.
bool BeginsLikeProgram(const std::string& file);
