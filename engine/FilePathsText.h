#pragma once
#include <string>

// Wine hands an ANSI queue callback a wide-character file-paths record for
// SPFILENOTIFY_TARGETNEWER. A full path always starts with an ASCII character (a drive letter
// or a backslash), so a zero second byte means UTF-16.
bool LooksLikeWideText(const void* text);

// The path as ANSI text, whichever of the two forms the record holds; empty for null.
std::string NarrowPathText(const void* text);
