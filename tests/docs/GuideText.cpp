/*
 * Reads guides, program sources and logs as plain text and compares what they say. Markdown is cut
 * into lines and then into fenced blocks, from which come quoted files, setup command lines and
 * their arguments; tables give exit codes and keys. Regular expressions find the constants,
 * sections and keys in the sources, so these are matched by their spelling and not by compiling
 * anything. File and log quotes share one search, RunsMismatch, and differ only in how two lines
 * are compared. The mismatch functions return an empty string for agreement and otherwise a text
 * that says what is wrong.
 */
#include "GuideText.h"

#include "app/CommandLine.h"

#include <algorithm>
#include <functional>
#include <regex>

namespace guides {

namespace {
// Also takes off a carriage return, so lines from files with either kind of line end compare
// equal.
std::string TrimRight(const std::string& s)
{
    size_t end = s.find_last_not_of(" \t\r");
    return end == std::string::npos ? std::string() : s.substr(0, end + 1);
}

std::string TrimLeft(const std::string& s)
{
    size_t begin = s.find_first_not_of(" \t");
    return begin == std::string::npos ? std::string() : s.substr(begin);
}

// Changes A to Z only; other bytes, such as those of UTF-8 letters, stay as they are.
std::string Lower(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

using LineEquals = std::function<bool(const std::string& quoted, const std::string& real)>;

// The quoted runs (split at "...") found in order in `real`; empty or what was not found.
std::string RunsMismatch(const std::vector<std::string>& quoted, const std::vector<std::string>& real,
                         const LineEquals& equals)
{
    // Starts with one run, so that lines before the first "..." have a place to go. A "..." at
    // either end of the quote leaves an empty run, which is skipped below.
    std::vector<std::vector<std::string>> runs(1);
    for (const std::string& line : quoted) {
        if (TrimRight(line) == "...")
            runs.emplace_back();
        else
            runs.back().push_back(line);
    }
    // The first line the next run may use. It moves past each run that is found, so runs can
    // neither overlap nor match backwards.
    size_t from = 0;
    for (const auto& run : runs) {
        if (run.empty())
            continue;
        bool found = false;
        // The first place that fits is taken, which leaves the most lines for the runs after it. A
        // run longer than what is left is never compared and counts as not found.
        for (size_t at = from; at + run.size() <= real.size() && !found; ++at) {
            size_t i = 0;
            while (i < run.size() && equals(run[i], real[at + i]))
                ++i;
            if (i == run.size()) {
                found = true;
                from = at + run.size();
            }
        }
        if (!found) {
            // Name the first line of the run that does not follow on from its predecessors.
            size_t best = 0;
            // Looks for the longest beginning of the run that does occur. For "[Settings]",
            // "Title="B"" against a file with Title="A", one line matches, so best is 1 and the
            // message names Title="B". Unlike the search above, this also tries places too near
            // the end for the whole run.
            for (size_t at = from; at < real.size(); ++at) {
                size_t i = 0;
                while (i < run.size() && at + i < real.size() && equals(run[i], real[at + i]))
                    ++i;
                best = std::max(best, i);
            }
            return "not found in order: \"" + run[std::min(best, run.size() - 1)] + "\"";
        }
    }
    return std::string();
}

// The tokens of a command line as the parser's table names them: "/x" is "-x", "-?" is "-h",
// the word "safe" in any case is "-safe".
std::string OptionSpelling(const std::string& token)
{
    // Words without a leading dash or slash are values and stay unchanged, as does a single "-".
    if (token.size() < 2 || (token[0] != '-' && token[0] != '/'))
        return token;
    std::string word = token.substr(1);
    // The word "safe" alone is lowered. Other letters keep their case, so "-A" remains different
    // from "-a".
    if (Lower(word) == "safe")
        return "-safe";
    if (word == "?")
        return "-h";
    return "-" + word;
}
} // namespace

// Splits at line feeds and drops a carriage return before each. A line feed at the very end adds
// no empty line, while empty lines in between are kept: "a\n\nb\n" gives "a", "" and "b". Line
// numbers counted from the result therefore fit the text.
std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t at = 0;
    while (at <= text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) {
            if (at < text.size())
                lines.push_back(text.substr(at));
            break;
        }
        std::string line = text.substr(at, end - at);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
        at = end + 1;
    }
    return lines;
}

// Walks the lines once, remembering the last one that is not blank as the lead of the next block.
// A fence is recognised only at the start of a line.
std::vector<FencedBlock> FencedBlocks(const std::string& markdown)
{
    std::vector<FencedBlock> blocks;
    std::vector<std::string> lines = SplitLines(markdown);
    std::string lead;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (line.compare(0, 3, "```") != 0) {
            if (!TrimRight(line).empty())
                lead = line;
            continue;
        }
        FencedBlock block;
        block.strInfo = TrimRight(line.substr(3));
        block.strLead = lead;
        block.nLine = static_cast<int>(i + 1);
        // Stops on the closing fence, which the outer loop then steps over; otherwise it would be
        // taken for the start of another block. A block that is not closed runs to the end of the
        // text.
        for (++i; i < lines.size() && lines[i].compare(0, 3, "```") != 0; ++i)
            block.lines.push_back(lines[i]);
        blocks.push_back(block);
        // A block that follows directly must not inherit this block's lead and pass for a quote of
        // the same file.
        lead.clear();
    }
    return blocks;
}

std::string QuotedFile(const FencedBlock& block)
{
    // The name must be the last thing on the line, followed by a colon: "From `sample/core.inf`:"
    // gives sample/core.inf. A file merely mentioned in the sentence gives an empty string.
    static const std::regex quoted("`([A-Za-z0-9_./-]+)`:$");
    std::smatch m;
    std::string lead = TrimRight(block.strLead);
    if (std::regex_search(lead, m, quoted))
        return m[1].str();
    return std::string();
}

std::string QuoteMismatch(const std::vector<std::string>& quoted, const std::vector<std::string>& file)
{
    return RunsMismatch(quoted, file,
                        [](const std::string& a, const std::string& b) { return TrimRight(a) == TrimRight(b); });
}

std::vector<std::string> SetupCommandLines(const std::vector<FencedBlock>& blocks)
{
    std::vector<std::string> commands;
    for (const FencedBlock& block : blocks) {
        if (block.strInfo != "cmd" && block.strInfo != "bat")
            continue;
        for (const std::string& raw : block.lines) {
            std::string line = TrimLeft(TrimRight(raw));
            const std::string start = "start \"\" /wait ";
            // Batch files start the program this way to wait for it. The prefix goes, so that the
            // first word left is the program itself; a shorter line simply does not match.
            if (Lower(line.substr(0, start.size())) == start)
                line = TrimLeft(line.substr(start.size()));
            std::vector<std::string> tokens = TokenizeCommandLine(line.c_str());
            if (tokens.empty())
                continue;
            // Only the name after the last slash or backslash counts, so "%DIST%\setup.exe" and a
            // quoted path ending in Setup.exe are both taken. The line itself is kept as written,
            // quotes included.
            std::string program = Lower(tokens[0]);
            size_t slash = program.find_last_of("\\/");
            std::string name = slash == std::string::npos ? program : program.substr(slash + 1);
            if (name == "setup.exe")
                commands.push_back(line);
        }
    }
    return commands;
}

// Leaves out the program and joins the other words with single blanks. A command without arguments
// gives an empty string, which keeps the result in step with SetupCommandLines.
std::vector<std::string> ShownArguments(const std::string& markdown)
{
    std::vector<std::string> shown;
    for (const std::string& line : SetupCommandLines(FencedBlocks(markdown))) {
        std::vector<std::string> tokens = TokenizeCommandLine(line.c_str());
        std::string arguments;
        for (size_t i = 1; i < tokens.size(); ++i)
            arguments += (i > 1 ? " " : "") + tokens[i];
        shown.push_back(arguments);
    }
    return shown;
}

// The parser's own complaint comes first. For a line it accepts, the options it filled in are
// turned back into words and compared with the words given, because a word the parser passed over
// would otherwise go unnoticed. An option added to the parser must be written out here as well, or
// lines that use it will be reported as ignored.
std::string CommandLineMismatch(const std::string& commandLine)
{
    std::vector<std::string> tokens = TokenizeCommandLine(commandLine.c_str());
    if (tokens.empty())
        return "no program";
    CommandLineOptions o = ParseCommandLineOptions(tokens);
    std::string problem = CommandLineProblem(o);
    if (!problem.empty())
        return problem;
    // What the parser understood, written out again: every token of the line must be in it.
    std::vector<std::string> understood;
    // After a request for help nothing else is written out. "-h -a silent.ini" therefore leaves
    // "-a" and "silent.ini" as ignored.
    if (o.bHelp) {
        understood.push_back("-h");
    } else {
        if (o.bSafeMode)
            understood.push_back("-safe");
        if (o.bSilent)
            understood.insert(understood.end(), {"-a", o.strInstructionsFile});
        if (o.bUnattended)
            understood.push_back("-q");
        if (o.bNoBackground)
            understood.push_back("-w");
        if (o.bKeepLog)
            understood.push_back("-l");
        // Kept apart from -l because that option may come without a file.
        if (o.bLogFile)
            understood.push_back(o.strLogFile);
        if (o.bDestination)
            understood.insert(understood.end(), {"-d", o.strDestination});
        for (const std::string& source : o.sources)
            understood.insert(understood.end(), {"-s", source});
        if (o.bNoReboot)
            understood.push_back("-r");
        if (o.bExtractor)
            understood.insert(understood.end(), {"-e", o.strExtractor});
        if (o.bMaintenance)
            understood.push_back("-u");
    }
    std::vector<std::string> given;
    for (size_t i = 1; i < tokens.size(); ++i)
        given.push_back(OptionSpelling(tokens[i]));
    // The values go through the same respelling as the given words. A value such as "/logs"
    // becomes "-logs" on both sides and still matches.
    for (std::string& token : understood)
        token = OptionSpelling(token);
    // Sorting makes the order of options irrelevant and is also what set_difference needs to work.
    std::sort(given.begin(), given.end());
    std::sort(understood.begin(), understood.end());
    if (given == understood)
        return std::string();
    std::vector<std::string> ignored;
    // Repeated words are counted: "-r" given twice and understood once leaves one "-r" as ignored.
    std::set_difference(given.begin(), given.end(), understood.begin(), understood.end(), std::back_inserter(ignored));
    std::string text = "the parser ignores";
    for (const std::string& token : ignored)
        text += " \"" + token + "\"";
    // With nothing ignored, the lists can differ only because the parser's side holds a word that
    // the line does not.
    return ignored.empty() ? "the parser reads more than the line says" : text;
}

std::vector<ExitCodeRow> ExitCodeRows(const std::string& markdown, const std::string& heading)
{
    std::vector<ExitCodeRow> rows;
    std::vector<std::string> lines = SplitLines(markdown);
    size_t i = 0;
    // The heading is found by part of its text, so "Exit codes" also finds "## 3. Exit codes".
    // Without such a heading both searches run to the end and the result is empty.
    while (i < lines.size() && !(lines[i].compare(0, 1, "#") == 0 && lines[i].find(heading) != std::string::npos))
        ++i;
    while (i < lines.size() && lines[i].compare(0, 1, "|") != 0)
        ++i;
    // Takes a row such as "| `-16` (kExitRebootNeeded) |" apart into number and name. Rows of
    // another form are passed over and do not end the table.
    static const std::regex row(R"(^\| `(-?[0-9]+)` \(([A-Za-z_][A-Za-z0-9_]*)\) \|)");
    for (; i < lines.size() && lines[i].compare(0, 1, "|") == 0; ++i) {
        std::smatch m;
        if (std::regex_search(lines[i], m, row))
            rows.push_back({std::stoll(m[1].str()), m[2].str()});
    }
    return rows;
}

bool ConstantValue(const std::string& source, const std::string& name, long long& value)
{
    // The name goes into the pattern unchanged, so it must be a plain identifier. An opening
    // static_cast is skipped and the number behind it is taken.
    std::regex definition("\\b" + name + R"(\s*=\s*(?:static_cast<\w+>\()?\s*(-?(?:0x[0-9A-Fa-f]+|[0-9]+)))");
    std::smatch m;
    if (!std::regex_search(source, m, definition))
        return false;
    // Base 0 lets the prefix decide: 0x104 is read as 260. When nothing is found, the caller's
    // value is left untouched.
    value = std::stoll(m[1].str(), nullptr, 0);
    return true;
}

std::set<std::string> ResultConstants(const std::string& source)
{
    std::set<std::string> names;
    // Result codes are known by name alone: kExit or kResult at the front, or Result at the end. A
    // constant named otherwise is not seen by the checks.
    static const std::regex definition(R"(\b(kExit\w+|kResult\w+|k\w+Result)\s*=)");
    for (std::sregex_iterator it(source.begin(), source.end(), definition), end; it != end; ++it)
        names.insert((*it)[1].str());
    return names;
}

std::set<std::string> KeysRead(const std::string& source, const std::string& section)
{
    std::set<std::string> keys;
    // The section's text goes into the pattern as it stands, so a dot in it would match any
    // character. The raw string has its own delimiter because the pattern contains a bracket
    // followed by a quote, which would end it early.
    std::regex read("\"" + section + R"re(",\s*"([A-Za-z0-9_]+)")re");
    for (std::sregex_iterator it(source.begin(), source.end(), read), end; it != end; ++it)
        keys.insert((*it)[1].str());
    return keys;
}

std::set<std::string> SectionsRead(const std::string& source)
{
    std::set<std::string> sections;
    // Lists the forms in which a source names a section: the first argument of FindLine, the
    // second of GetLineCountA, the second of Load after a call without arguments, and a kSection
    // array. A source that reads a section in another way needs its form added here.
    static const std::regex read(
        R"re((?:FindLine\(|GetLineCountA\([^,]+,\s*|Load\([^,()]+\(\),\s*|kSection\[\]\s*=\s*)"([^"]+)")re");
    for (std::sregex_iterator it(source.begin(), source.end(), read), end; it != end; ++it)
        sections.insert((*it)[1].str());
    return sections;
}

std::set<std::string> TableKeys(const std::string& markdown)
{
    std::set<std::string> keys;
    // Takes the first cell of a row, and only when it holds nothing but a name in backquotes;
    // column titles and separators drop out.
    static const std::regex cell(R"(^\| `([^`]+)` \|)");
    for (const std::string& line : SplitLines(markdown)) {
        std::smatch m;
        if (std::regex_search(line, m, cell))
            keys.insert(m[1].str());
    }
    return keys;
}

std::string NormalizedLogLine(const std::string& line)
{
    static const std::regex start(R"(^[0-9]{2}/[0-9]{2}/[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} 0x[0-9A-F]+ )");
    static const std::regex stamp(R"(\([0-9]{2}:[0-9]{2} [0-9]{2}/[0-9]{2}/[0-9]{4}\))");
    static const std::regex user(R"(([Cc]:\\users\\)[^\\]+\\)");
    std::string text = TrimRight(line);
    text = std::regex_replace(text, start, "<start> ");
    text = std::regex_replace(text, stamp, "(<time>)");
    text = std::regex_replace(text, user, "$1<user>\\");
    // A 64-bit program's product folder is the other Program Files.
    const std::string x86 = "Program Files (x86)";
    // The search goes on from the place just replaced; the shorter text no longer contains what is
    // looked for, so the loop ends.
    for (size_t at = text.find(x86); at != std::string::npos; at = text.find(x86, at))
        text.replace(at, x86.size(), "Program Files");
    return text;
}

// Both sides are normalized, so a quote may keep the real times and folders of the run it was
// taken from. Gaps still need a line with "..." alone; dots at the end of a message are ordinary
// text.
std::string LogMismatch(const std::vector<std::string>& quoted, const std::vector<std::string>& real)
{
    return RunsMismatch(quoted, real, [](const std::string& a, const std::string& b) {
        return NormalizedLogLine(a) == NormalizedLogLine(b);
    });
}

} // namespace guides
