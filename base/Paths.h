#pragma once
#include <string>
#include <vector>

// Folder of a full program path: the path cut at its last backslash.
std::string FolderOfPath(const std::string& path);
// A file or folder of that name exists.
bool PathExists(const std::string& path);
// A file (not a folder) of that name exists.
bool IsExistingFile(const std::string& path);
// Removes all trailing spaces, "/" and "\".
std::string TrimTrailingSeparators(std::string path);
// A folder path in the one form paths are kept and compared in: full, without "." and "..",
// without a trailing separator (a drive root keeps "X:\"), in long form as far as it exists.
// Empty stays empty.
std::string NormalizeFolderPath(const std::string& path);
// The long form of an existing path, bound at run time (Windows NT 4.0 has none); empty when the
// system cannot give one.
std::string LongPathOf(const std::string& path);
// Two folder paths name the same folder once normalised (compared without regard to case).
bool IsSameFolder(const std::string& a, const std::string& b);
// Every folder level of a path below its drive or share, outermost first.
std::vector<std::string> FolderLevels(const std::string& path);
// `folder` and `name` with one separator between them: none when `folder` is empty or already
// ends in one, the leading separators of `name` dropped, `folder` alone when `name` has nothing else.
std::string JoinPath(const std::string& folder, const std::string& name);
// The full path of the running program; empty when the system cannot give it.
std::string RunningProgramPath();
