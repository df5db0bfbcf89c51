#pragma once
#include <string>
#include <unordered_set>
#include <vector>

// The file operations the system carries out at the next start: the NT list in the registry
// ("PendingFileRenameOperations", pairs of source and target, an empty target for a deletion) and
// the [Rename] lines of WinInit.Ini on Windows 9x ("target=source", "NUL" for a deletion).
struct PendingRename {
    std::string strSource;
    std::string strTarget; // empty: the source is deleted
    bool operator==(const PendingRename& other) const
    {
        return strSource == other.strSource && strTarget == other.strTarget;
    }
};

struct PendingRenames {
    std::vector<PendingRename> registry;
    std::vector<std::string> winInitLines;
};

PendingRenames ReadPendingRenames();

// The comparable form of a path as the lists write it: without "!" and "\??\", in lower case.
std::string PendingPathKey(const std::string& path);

// Removes from the lists what was added since `before` and names one of `files` (comparable
// forms, see PendingPathKey), as source or target. Each removed rename's source that is not one
// of `files` is deleted: it is the temporary copy the operation would have moved into place.
// Gives the comparable forms of the files whose operations were removed.
std::unordered_set<std::string> CancelPendingRenames(const PendingRenames& before,
                                                      const std::unordered_set<std::string>& files,
                                                      std::vector<std::string>* logLines);
