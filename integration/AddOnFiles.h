#pragma once
#include "engine/InstallStep.h"

#include <string>

// Files that lie beside the distribution rather than in its file lists: each line of a
// component's "ADD_ON_FILES" names a file or a pattern (field 1) and whether each copy is
// started after copying (field 2 is 1). They never fail the run.
namespace addons {
const char kSection[] = "ADD_ON_FILES";

// Where they are looked for: the extractor's folder in a run started with "-e", else the
// distribution; backslash-ended.
std::string PrimarySource(const std::string& extractorPath, const std::string& sourcePath);
// The second place a run started with "-e" looks; empty when there is none.
std::string FallbackSource(const std::string& extractorPath, const std::string& sourcePath);
// A folder with the one backslash that ends it.
std::string Backslashed(const std::string& folder);
} // namespace addons

namespace steps {
DWORD CopyAddOnFiles(StepContext& context);
} // namespace steps
