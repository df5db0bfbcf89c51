#pragma once
#include <optional>
#include <string>

namespace testdriver {

// The standard dialog command ids by the names scripts and transcripts use (OK, Cancel, ..., and the
// wizard's Back, Next, Finish).
std::optional<int> StandardButtonId(const std::string& name);
// "Retry" for 4; the plain number for ids without a standard name.
std::string ButtonName(int id);

}  // namespace testdriver
