#pragma once
#include <map>
#include <set>
#include <string>
#include <vector>

// What the guides in docs/ show, taken apart so that each piece can be held against the program:
// quoted files, command lines, the exit-code table, the keys of the script tables and the
// annotated log. Every function here is pure; the tests feed them the real files.
namespace guides {

// The text as lines, without their line ends (CR LF or LF).
std::vector<std::string> SplitLines(const std::string& text);

// One fenced block: ``` followed by its info word, the lines inside, and the last non-empty line
// before the opening fence.
struct FencedBlock {
    std::string strInfo;
    std::vector<std::string> lines;
    std::string strLead;
    int nLine = 0; // of the opening fence, from 1
};
std::vector<FencedBlock> FencedBlocks(const std::string& markdown);

// The repository file a block quotes: its lead ends with a path in backquotes and a colon
// ("..., from `sample/setup.inf`:"). Empty when the block quotes nothing.
std::string QuotedFile(const FencedBlock& block);

// Empty when the quoted lines stand in the file in this order, each run of them on consecutive
// lines; a quoted line "..." leaves out any number of the file's lines. Otherwise what differs.
// Trailing blanks do not count.
std::string QuoteMismatch(const std::vector<std::string>& quoted, const std::vector<std::string>& file);

// The setup.exe command lines of the "cmd" and "bat" blocks: every line whose program (first
// token, after a leading `start "" /wait`) is setup.exe or Setup.exe under any folder.
std::vector<std::string> SetupCommandLines(const std::vector<FencedBlock>& blocks);

// The arguments of those command lines, their tokens joined by one blank ("-a silent.ini -q -r").
std::vector<std::string> ShownArguments(const std::string& markdown);

// Empty when the program's own parser takes every token of the command line as an option or
// its argument and finds nothing wrong with the whole; otherwise why not.
std::string CommandLineMismatch(const std::string& commandLine);

// A row of the exit-code table: "| `<code>` (<name>) | ...".
struct ExitCodeRow {
    long long nCode = 0;
    std::string strName;
};
// The rows of the table that follows the heading containing `heading`.
std::vector<ExitCodeRow> ExitCodeRows(const std::string& markdown, const std::string& heading);

// The value a source gives the constant `name` ("const int kName = -16;",
// "const DWORD kName = static_cast<DWORD>(-1);"); nothing when no source defines it.
bool ConstantValue(const std::string& source, const std::string& name, long long& value);
// The names of the constants a source defines that carry a run's result: kExit..., kResult...,
// k...Result.
std::set<std::string> ResultConstants(const std::string& source);

// The keys a source reads from a section by name, as in GetSettingInt("Settings", "Key", ...)
// or FindLine("Install", "Key").
std::set<std::string> KeysRead(const std::string& source, const std::string& section);
// The section names a source reads by a literal: FindLine("X"...), the line count of "X",
// Load(..., "X"), kSection[] = "X".
std::set<std::string> SectionsRead(const std::string& source);
// The first cells of the table rows of a markdown text, without their backquotes (`Key` -> Key).
std::set<std::string> TableKeys(const std::string& markdown);

// A log line with what changes from run to run put in a fixed form: the start stamp, the time
// stamp, the thread, the user's name in folder paths, the 32-bit Program Files folder.
std::string NormalizedLogLine(const std::string& line);
// Empty when the lines of a quoted log (with "..." gaps) are, normalized, lines of the real log
// in that order; each run of quoted lines must be consecutive there. Otherwise the first that is
// not found.
std::string LogMismatch(const std::vector<std::string>& quoted, const std::vector<std::string>& real);

} // namespace guides
