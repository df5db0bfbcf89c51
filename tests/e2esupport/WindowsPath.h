#pragma once
#include <string>

namespace e2e {

// Wine shows the Unix root as drive Z:, so a Unix path becomes "Z:" plus the path with
// backslashes. Windows paths (a drive letter or "\\") come back unchanged.
std::string ToWindowsPath(const std::string& path);

// Joins a folder and a relative path with exactly one backslash.
std::string JoinPath(const std::string& folder, const std::string& relative);

// Quotes one argument so that the usual command-line splitting gives it back unchanged.
std::string QuoteArgument(const std::string& argument);

}  // namespace e2e
