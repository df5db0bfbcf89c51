#pragma once
#include <string>

// Case folding in the ANSI code page, as the system compares script names and paths.
std::string ToLowerAnsi(std::string text);
std::string ToUpperAnsi(std::string text);
