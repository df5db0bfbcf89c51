#pragma once
#include <string>

// An instructions file name is taken as it is when it names a drive ("x:...") or starts at a root ("\...").
bool IsRootedInstructionsName(const std::string& name);

// The folder a relative instructions file name is looked for in, with its trailing "\"; empty
// when there is none. Extractor mode (`-e`) looks next to the extractor, anything else in the
// source folder, never in the current folder.
std::string InstructionsBaseFolder(int sourceKind, const std::string& extractorPath, const std::string& sourcePath);

// `left` and `right` with one "\" between them: none when `left` is empty or already ends in
// "\" or "/", one leading "\" of `right` dropped, `left` alone when `right` is empty.
std::string JoinDestination(const std::string& left, const std::string& right);
// The folder a first installation goes to by default: the programs folder joined with the
// product's folder, or with the product's name when it has no folder of its own.
std::string DefaultDestinationPath(const std::string& programFiles, const std::string& subDirectory,
                                   const std::string& productName);
