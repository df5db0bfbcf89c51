#pragma once
#include "engine/RunJournal.h"

#include <string>
#include <vector>

// The registry parts of a run's journal: the product record as a whole tree, and single values
// the run appends to.
void JournalRegistryTree(RunJournal& journal, const std::string& rootName, const std::string& key);
void JournalRegistryValue(RunJournal& journal, const std::string& rootName, const std::string& key,
                          const std::string& name);

// Puts the journalled trees and values back as they were; one line for the log per action.
void RestoreJournalledRegistry(const JournalContents& contents, std::vector<std::string>& logLines);
