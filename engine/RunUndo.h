#pragma once
#include "base/SetupLog.h"
#include "engine/BackupEntry.h"
#include "engine/PendingRenames.h"

#include <string>
#include <vector>

// What a run changed on disk, for undoing it: in a failed run from what it kept in memory, after
// a killed run from its journal.
struct UndoPlan {
    std::vector<BackupEntry> backups;          // in the order they were made
    std::vector<std::string> createdFiles;
    std::vector<std::string> createdFolders;   // in the order they were made, outermost first
    std::vector<std::string> inUseFiles;       // left as they were now, changed at the next start
    const PendingRenames* pPendingBefore = nullptr; // the next start's operations before the run; none: unknown
};

// Cancels what the run scheduled for the next start, deletes the files it created, puts every
// backup back (at the next start when the file is held now), and removes the empty folders it made.
void UndoRunChanges(const UndoPlan& plan, SetupLog& log);

// Removes the empty ones of the folders, deepest first.
void RemoveCreatedFolders(const std::vector<std::string>& folders, SetupLog& log);
