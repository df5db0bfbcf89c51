#pragma once
#include "base/Handles.h"
#include "engine/BackupEntry.h"
#include "engine/ExistingFiles.h"
#include "engine/MediaLoopGuard.h"
#include "engine/SystemFileNames.h"

#include <windows.h>
#include <setupapi.h>

#include <string>
#include <vector>

// The run's one SetupAPI file queue, the default callback's context, and the files the commit
// created where none existed before (deleted again when the run fails).
struct FileQueueRecord {
    UniqueFileQueue hQueue;
    // Declared after the queue, so ended before the queue it serves is closed.
    UniqueQueueCallbackContext pDefaultContext;
    std::vector<std::string> createdFiles;

    // "Copy.files.System" of the main script, read when the queue is opened.
    SystemFileNames systemFiles;
    // What the copies' target folders hold, listed once per folder, and which of the files this
    // run has created or saved.
    ExistingFiles existingFiles;
    MediaLoopGuard mediaGuard;
    // The target of the copy under way, when its backup is the file itself moved aside: a copy
    // that does not happen must not leave the place empty.
    BackupEntry movedAside;
    bool bMovedAside = false;
    // Set when the callback ended the commit; kept as the thread's last error until it returns.
    DWORD dwAbortError = 0;
};
