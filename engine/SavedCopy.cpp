/*
 * Saves a file under a free name beside it, either by copying its data or by renaming the file
 * itself. Both ways try numbered names in turn and tell the caller through CopyNaming which name
 * is claimed and which is given up, so a caller can record it before anything exists on disk. Both
 * return 0 or a Windows error code. The tests for "in use" at the top help callers decide what a
 * refused access means.
 */
#include "engine/SavedCopy.h"

#include "base/Handles.h"

#include <vector>

namespace {
// For a.ini and ".backup", n = 1 gives a.ini.backup and n = 2 gives a.ini.2.backup.
std::string CopyName(const std::string& file, const char* suffix, unsigned n)
{
    return n == 1 ? file + suffix : file + "." + std::to_string(n) + suffix;
}

bool CopyData(HANDLE from, HANDLE to)
{
    std::vector<char> buffer(64 * 1024);
    for (;;) {
        DWORD read = 0, written = 0;
        if (!ReadFile(from, buffer.data(), static_cast<DWORD>(buffer.size()), &read, nullptr))
            return false;
        if (read == 0)
            return true;
        if (!WriteFile(to, buffer.data(), read, &written, nullptr))
            return false;
        // A short write counts as success for WriteFile and sets no error, so one is set here for
        // the caller, which reads GetLastError.
        if (written != read) {
            SetLastError(ERROR_DISK_FULL);
            return false;
        }
    }
}
} // namespace

bool IsSharingError(DWORD error) { return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION; }

bool IsDeletionRefusedInUse(DWORD error, const std::string& file)
{
    if (IsSharingError(error))
        return true;
    if (error == ERROR_ACCESS_DENIED) {
        // Attributes of 32 (archive) mean the refusal came from use, 33 (archive and read-only)
        // that the mark itself may be the cause. A file whose attributes can't be read is not
        // taken to be in use.
        DWORD attributes = GetFileAttributesA(file.c_str());
        return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_READONLY);
    }
    return false;
}

DWORD SaveCopyNextTo(const std::string& file, const char* suffix, SavedCopy& saved, const CopyNaming& naming)
{
    // Shares everything, so that a file others have open for reading, writing or deletion can
    // still be copied if they share reading.
    UniqueFile source(CreateFileA(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!source)
        return GetLastError();
    BY_HANDLE_FILE_INFORMATION info = {};
    saved.dwAttributes = GetFileInformationByHandle(source.get(), &info) ? info.dwFileAttributes : FILE_ATTRIBUTE_NORMAL;

    UniqueFile copy;
    // The result when isTaken rejects all names from 1 to 9999 and no creation is ever tried.
    DWORD error = ERROR_FILE_EXISTS;
    for (unsigned n = 1; n < 10000 && !copy; ++n) {
        saved.strCopy = CopyName(file, suffix, n);
        if (naming.isTaken && naming.isTaken(saved.strCopy))
            continue;
        // Claimed before it exists: a run killed right after the creation still knows the name.
        if (naming.claiming)
            naming.claiming(saved.strCopy);
        // CREATE_NEW never goes over an existing file, whoever made it meanwhile.
        copy.reset(CreateFileA(saved.strCopy.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                               nullptr));
        if (!copy) {
            error = GetLastError();
            if (naming.released)
                naming.released(saved.strCopy);
            // Only a taken name is worth another number; a full disk or a denied folder would fail
            // the same way for each.
            if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS)
                break;
        }
    }
    if (!copy)
        return error;
    bool ok = CopyData(source.get(), copy.get());
    FILETIME changed;
    // Set after the data, since writing would change the time again. It is skipped after a failed
    // copy, so the error read next is still that of CopyData.
    if (ok && GetFileTime(source.get(), nullptr, nullptr, &changed))
        SetFileTime(copy.get(), nullptr, nullptr, &changed);
    if (!ok)
        error = GetLastError();
    // A copy counts only once it is closed without error. An earlier copying error is kept rather
    // than replaced by one from closing.
    if (!CloseWrittenFile(copy) && ok) {
        ok = false;
        error = GetLastError();
    }
    if (!ok) {
        DeleteFileA(saved.strCopy.c_str()); // no half copy
        // 0 means success to the caller, so a failure that left no error code gets one here.
        return error ? error : ERROR_WRITE_FAULT;
    }
    return 0;
}

// No data is read, so this needs the right to rename the file rather than to read it. The name is
// claimed before the move and released if the move fails.
DWORD MoveAsideNextTo(const std::string& file, const char* suffix, SavedCopy& saved, const CopyNaming& naming)
{
    DWORD error = ERROR_FILE_EXISTS;
    for (unsigned n = 1; n < 10000; ++n) {
        saved.strCopy = CopyName(file, suffix, n);
        if (naming.isTaken && naming.isTaken(saved.strCopy))
            continue;
        if (naming.claiming)
            naming.claiming(saved.strCopy);
        // A plain move never replaces a file that has the name meanwhile.
        if (MoveFileA(file.c_str(), saved.strCopy.c_str()))
            return 0;
        error = GetLastError();
        if (naming.released)
            naming.released(saved.strCopy);
        // A file that is missing or can't be moved ends the search at once, as another name would
        // not help.
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS)
            break;
    }
    return error;
}
