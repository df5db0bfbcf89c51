#pragma once
#include <string>

// Rename-on-restart and self-deletion pieces, split so that the text rules can be tested alone.

// The WinInit.Ini line for one rename: "<new name or NUL>=<file>\r\n".
std::string WinInitRenameLine(const char* newName, const std::string& file);

// `text` with `line` placed directly under its "[Rename]" header (so the newest comes first), or
// with the header and the line appended when it has none.
std::string InsertWinInitRename(const std::string& text, const std::string& line);

// Adds `line` to the WinInit.Ini file at `iniPath` (created when missing); false when the file
// cannot be opened or mapped.
bool AddWinInitRename(const std::string& iniPath, const std::string& line);

// The Windows 9x form of ScheduleRename, on the given WinInit.Ini.
bool ScheduleWinInitRename(const std::string& iniPath, const std::string& file, const char* newName);

// The text of "unsetup.bat": waits until `program` can be deleted, removes its folder and the
// folder above when they are empty, then deletes itself. The paths are the short forms.
std::string UnsetupBatchText(const std::string& program, const std::string& folder, const std::string& parent);

// The short (8.3) form of an existing path; the path itself when the system has none.
std::string ShortPathOf(const std::string& path);
