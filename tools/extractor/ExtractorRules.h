#pragma once
#include <string>
#include <vector>

// The extractor's rules, kept apart from the file system so that they can be tested alone.

// Success as the setup program counts it (it takes 0 for a failed extraction).
const int kDefaultExitCode = 1;
const int kFailureExitCode = 0;

// The folder of the one argument "-x:<folder>" (the quotes are gone after the usual splitting);
// empty when the arguments are anything else.
std::string TargetFolderFromArguments(const std::vector<std::string>& arguments);

// The extractor's path without its extension: "C:\d\dist.exe" -> "C:\d\dist".
std::string PathWithoutExtension(const std::string& path);

// The exit code written in a ".exitcode" file (a decimal number, optionally signed, spaces and
// line ends around it); `fallback` when the text holds no such number.
int ExitCodeFromText(const std::string& text, int fallback);
