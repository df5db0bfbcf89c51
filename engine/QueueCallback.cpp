#include "base/SystemLibrary.h"
#include "base/AnsiText.h"
#include "engine/FilePathsText.h"
#include "engine/Installer.h"
#include "engine/SavedCopy.h"

#include <new>
#include <string>

namespace {
const UINT kProgressMessage = WM_USER + 5; // 1029
const WPARAM kProgressQueue = 2;

std::string Text(const char* text) { return text ? text : ""; }

void SendProgress(const Installer& installer, UINT notification)
{
    if (installer.m_hWnd)
        SendMessageA(installer.m_hWnd, kProgressMessage, kProgressQueue, static_cast<LPARAM>(notification));
}

// Windows File Protection; a missing library or export counts as not protected.
bool IsProtectedBySystem(const std::string& path)
{
    UniqueLibrary sfc = LoadSystemLibrary("sfc.dll");
    using SfcIsFileProtectedFn = BOOL(WINAPI*)(HANDLE, LPCWSTR);
    auto isProtected = GetProcAddressAs<SfcIsFileProtectedFn>(sfc.get(), "SfcIsFileProtected");
    if (!isProtected)
        return false;
    WCHAR wide[MAX_PATH];
    if (!MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide, MAX_PATH))
        return false;
    return isProtected(nullptr, wide) != FALSE;
}

// The error a failed copy ends the commit with; never success.
DWORD CopyFailureCode(UINT win32Error) { return win32Error ? win32Error : ERROR_GEN_FAILURE; }

// A silent run cannot ask, and skipping would leave the product without the file while the run
// reports success: the commit ends with the copy's error and the run is rolled back.
UINT AnswerCopyError(Installer& installer, const FILEPATHS_A& paths, UINT_PTR param2)
{
    FileQueueRecord& queue = *installer.m_pQueue;
    installer.m_log.Write("ERROR: Encountered an error while copying a file.").EndLine();
    queue.mediaGuard.OnCopyEnded();
    if (installer.m_bSilent) {
        queue.dwAbortError = CopyFailureCode(paths.Win32Error);
        SetLastError(queue.dwAbortError);
        return FILEOP_ABORT;
    }
    return SetupDefaultQueueCallbackA(queue.pDefaultContext.get(), SPFILENOTIFY_COPYERROR,
                                      reinterpret_cast<UINT_PTR>(&paths), param2);
}
} // namespace

UINT CALLBACK Installer::QueueCallback(PVOID context, UINT notification, UINT_PTR param1, UINT_PTR param2) noexcept
{
    // Nothing may be thrown through SetupAPI's frames: a failure here ends the commit instead,
    // and the sequence rolls the run back.
    Installer& installer = *static_cast<Installer*>(context);
    try {
        return installer.OnQueueNotification(notification, param1, param2);
    } catch (const std::bad_alloc&) {
        if (installer.m_pQueue)
            installer.m_pQueue->dwAbortError = ERROR_NOT_ENOUGH_MEMORY;
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    } catch (...) {
        if (installer.m_pQueue)
            installer.m_pQueue->dwAbortError = ERROR_GEN_FAILURE;
        SetLastError(ERROR_GEN_FAILURE);
    }
    return FILEOP_ABORT;
}

UINT Installer::OnQueueNotification(UINT notification, UINT_PTR param1, UINT_PTR param2)
{
    if (!m_pQueue) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FILEOP_ABORT;
    }
    FileQueueRecord& queue = *m_pQueue;

    // Windows 9x leaves a cancel in its own dialogs as the last error. An exception cannot cross
    // SetupAPI's frames, so the commit is ended with the error instead and the sequence raises it.
    if (!m_bNT && (queue.dwAbortError == ERROR_CANCELLED || GetLastError() == ERROR_CANCELLED)) {
        queue.dwAbortError = ERROR_CANCELLED;
        SetLastError(ERROR_CANCELLED);
        return FILEOP_ABORT;
    }

    // Ends the commit with `error`; SetupAPI then fails it with that error as the last error.
    auto abortWith = [&](DWORD error) {
        queue.dwAbortError = error ? error : ERROR_GEN_FAILURE;
        SetLastError(queue.dwAbortError);
        return static_cast<UINT>(FILEOP_ABORT);
    };
    auto defaultAnswer = [&]() {
        return SetupDefaultQueueCallbackA(queue.pDefaultContext.get(), notification, param1, param2);
    };
    const FILEPATHS_A* paths = reinterpret_cast<const FILEPATHS_A*>(param1);
    UINT result;

    switch (notification) {
    case SPFILENOTIFY_STARTQUEUE:
        m_log.Write("Started enqueued file operations.").EndLine();
        SendProgress(*this, notification);
        result = defaultAnswer();
        break;
    case SPFILENOTIFY_ENDQUEUE:
        SettleMovedTarget(CopyOutcome::kUnknown);
        m_log.Write("Finished enqueued file operations.").EndLine();
        SendProgress(*this, notification);
        result = defaultAnswer();
        break;
    case SPFILENOTIFY_STARTSUBQUEUE:
        m_log.Write("Started a copy, rename, or delete subqueue.").EndLine();
        result = defaultAnswer();
        break;
    case SPFILENOTIFY_ENDSUBQUEUE:
        SettleMovedTarget(CopyOutcome::kUnknown);
        m_log.Write("Finished a copy, rename, or delete subqueue.").EndLine();
        result = defaultAnswer();
        break;
    case SPFILENOTIFY_STARTDELETE: {
        m_log.Write("Started a delete operation.").EndLine();
        std::string target = Text(paths->Target);
        // No file goes without its backup: a failed run must be able to put it back.
        DWORD error = BackupFile(target);
        if (error && error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND && !IsSharingError(error)) {
            m_log.Printf("Can't delete %s without its backup (error %lu)\n", target.c_str(),
                         static_cast<unsigned long>(error));
            result = abortWith(error);
            break;
        }
        m_log.Write(">> delete \"" + target + "\"\n");
        result = defaultAnswer();
        break;
    }
    case SPFILENOTIFY_DELETEERROR: {
        m_log.Write("ERROR: Encountered an error while deleting a file.").EndLine();
        std::string target = Text(paths->Target);
        DWORD error = paths->Win32Error;
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
            result = FILEOP_SKIP; // nothing left to delete
            break;
        }
        if (IsDeletionRefusedInUse(error, target)) {
            // Held open: it goes at the next start, and the run needs that restart.
            NoteInUseFile(target);
            if (ScheduleRename(target, nullptr)) {
                m_log.Printf("\t%s is in use: it is deleted at the next restart\n", target.c_str());
                m_bRebootNeeded = true;
                result = FILEOP_SKIP;
                break;
            }
        }
        m_log.Printf("Can't delete %s (error %lu)\n", target.c_str(), static_cast<unsigned long>(error));
        result = abortWith(error);
        break;
    }
    case SPFILENOTIFY_STARTRENAME:
        m_log.Write("Started a rename operation.").EndLine();
        m_log.Write(">> rename \"" + Text(paths->Source) + "\"  ->  \"" + Text(paths->Target) + "\"\n");
        result = defaultAnswer();
        break;
    case SPFILENOTIFY_RENAMEERROR:
        m_log.Write("ERROR: Encountered an error while renaming a file.").EndLine();
        result = defaultAnswer();
        break;
    case SPFILENOTIFY_STARTCOPY: {
        SettleMovedTarget(CopyOutcome::kUnknown); // a copy skipped without its end
        std::string target = Text(paths->Target);
        if (m_bNT && m_nOsMajor > 4 && queue.systemFiles.Contains(target) && IsProtectedBySystem(target)) {
            m_log.Write("SKIP (WFP): " + target).EndLine();
            result = FILEOP_SKIP;
            break;
        }
        m_log.Write("Started a copy operation.").EndLine();
        m_log.Write(">> copy");
        NoteFoldersOf(FolderOfPath(target));
        bool exists = queue.existingFiles.Exists(target);
        queue.existingFiles.Add(target);
        if (exists) {
            m_log.Write(" (overwrite)");
            DWORD error = BackupCopyTarget(target);
            if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
                NoteCreatedFile(target); // gone since the folder was listed
            } else if (error && IsSharingError(error)) {
                NoteInUseFile(target); // the copy waits for the next start
            } else if (error) {
                // A file whose backup could not be made is not replaced.
                m_log.EndLine().Printf("Can't replace %s without its backup (error %lu)\n", target.c_str(),
                                       static_cast<unsigned long>(error));
                result = abortWith(error);
                break;
            }
        } else {
            NoteCreatedFile(target);
        }
        m_log.Write(" \"" + Text(paths->Source) + "\"  ->  \"" + target + "\"\n");
        queue.mediaGuard.OnStartCopy(target);
        SendProgress(*this, notification);
        result = defaultAnswer();
        break;
    }
    case SPFILENOTIFY_ENDCOPY:
        queue.mediaGuard.OnCopyEnded();
        SettleMovedTarget(paths->Win32Error ? CopyOutcome::kFailed : CopyOutcome::kCopied);
        result = defaultAnswer();
        break;
    case SPFILENOTIFY_COPYERROR:
        result = AnswerCopyError(*this, *paths, param2);
        break;
    case SPFILENOTIFY_NEEDMEDIA: {
        const SOURCE_MEDIA_A* media = reinterpret_cast<const SOURCE_MEDIA_A*>(param1);
        std::string sourcePath = Text(media->SourcePath);
        std::string sourceFile = Text(media->SourceFile);
        std::string line = "New media is required. SourcePath (" + sourcePath + "), SourceFile (" + sourceFile + ")\n";
        m_log.Write(line);
        std::string source = sourcePath + "\\" + sourceFile;
        std::string startedTarget;
        if (queue.mediaGuard.OnNeedMedia(source, &startedTarget)) {
            // The source is missing: a copy error, answered as one.
            FILEPATHS_A missing = {};
            missing.Source = source.c_str();
            missing.Target = startedTarget.c_str();
            missing.Win32Error = ERROR_FILE_NOT_FOUND;
            result = AnswerCopyError(*this, missing, param2);
            break;
        }
        if (m_bSkipSystemFiles && media->Description && lstrcmpiA(media->Description, "System files") == 0) {
            m_log.Write("Skipping system file\n");
            result = FILEOP_SKIP;
            break;
        }
        if (lstrcmpiA(sourceFile.c_str(), "atla.dll") == 0)
            m_bAtlUpdate = true;
        m_log.Write(line);
        result = defaultAnswer();
        break;
    }
    case SPFILENOTIFY_FILEOPDELAYED:
        m_log.Write("WARNING: Existing file in use. Operation delayed.").EndLine();
        result = defaultAnswer();
        break;
    case SPFILENOTIFY_LANGMISMATCH:
        m_log.Write("Existing target file is in a different language than the source.").EndLine();
        result = defaultAnswer();
        break;
    case SPFILENOTIFY_TARGETEXISTS:
        m_log.Write("Target file exists.").EndLine();
        result = defaultAnswer();
        break;
    case SPFILENOTIFY_TARGETNEWER: {
        m_log.Write("===== SPFILENOTIFY_TARGETNEWER ======").EndLine();
        std::string target = NarrowPathText(paths->Target);
        if (queue.systemFiles.Contains(target)) {
            m_log.Write("SKIP: " + target).EndLine();
            result = FALSE;
        } else {
            m_log.Write("OVERWRITE: " + target).EndLine();
            result = TRUE;
        }
        break;
    }
    default:
        result = defaultAnswer();
        break;
    }

    // Logging and the default callback must not lose the error the commit is to fail with.
    if (queue.dwAbortError)
        SetLastError(queue.dwAbortError);
    return result;
}
