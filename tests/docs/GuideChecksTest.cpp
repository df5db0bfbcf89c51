// The checks that hold the guides against the program, on small texts: each must catch what it
// is there to catch, or the tests of the real guides would prove nothing.
#include "GuideText.h"

#include <gtest/gtest.h>

namespace guides {
namespace {

// The small file that the quotes are held against. Its empty line counts as a line, so a quote
// that passes over it needs "..." or an empty line of its own.
const std::vector<std::string> kFile = {"[Settings]", "Title=\"A\"",      "InstallDefault=1,0,1",
                                        "",           "[DefaultInstall]", "CopyFiles=A.Files"};

// A quote may leave lines out only where it says "...", and what follows must stand further down
// in the file. The rows cover a wrong order, an unmarked gap, a changed line and a quote that goes
// on after the file's last line.
TEST(GuideChecks, QuotedLinesMustStandInTheFileInOrder)
{
    struct Case {
        std::vector<std::string> quoted;
        bool bFound;
    } cases[] = {
        {{"[Settings]", "Title=\"A\""}, true},
        {{"Title=\"A\"  ", "InstallDefault=1,0,1"}, true}, // trailing blanks do not count
        {{"[Settings]", "...", "[DefaultInstall]"}, true},
        {{"[DefaultInstall]", "...", "[Settings]"}, false},  // out of order
        {{"[Settings]", "InstallDefault=1,0,1"}, false},     // a line left out without "..."
        {{"[Settings]", "Title=\"B\""}, false},              // changed
        {{"CopyFiles=A.Files", "CopyFiles=B.Files"}, false}, // runs past the end
    };
    for (const Case& c : cases) {
        std::string mismatch = QuoteMismatch(c.quoted, kFile);
        // The first quoted line names the case in a failure, so a row needs at least one line.
        EXPECT_EQ(mismatch.empty(), c.bFound) << c.quoted.front() << ": " << mismatch;
    }
}

// A block quotes a file when the last line of text before it ends with the file's name in
// backquotes and a colon. The first block does, even with an empty line between. The second lead
// has no colon, and the third has words after it, so neither names a file.
TEST(GuideChecks, BlocksAndTheFilesTheyQuote)
{
    const std::string markdown = "Intro\r\n\r\nFrom `sample/core.inf`:\r\n\r\n```\r\n[Settings]\r\n```\r\n"
                                 "The log, from `MorvalenSetup.log` below\r\n```log\r\nExitCode = 2\r\n```\r\n"
                                 "`sample/x.ini`: is named but not last\r\n```cmd\r\nsetup.exe\r\n```\r\n";
    std::vector<FencedBlock> blocks = FencedBlocks(markdown);
    // Stops the test when the count is wrong, because the lines below index into the blocks.
    ASSERT_EQ(blocks.size(), 3u);
    EXPECT_EQ(QuotedFile(blocks[0]), "sample/core.inf");
    EXPECT_EQ(blocks[0].lines, std::vector<std::string>{"[Settings]"});
    // Lines count from 1, and the number is that of the opening fence, not of the first quoted
    // line.
    EXPECT_EQ(blocks[0].nLine, 5);
    EXPECT_EQ(blocks[1].strInfo, "log");
    EXPECT_EQ(QuotedFile(blocks[1]), "");
    EXPECT_EQ(QuotedFile(blocks[2]), "");
}

// Only blocks marked cmd or bat are looked at, so "setup.exe -x" in the unmarked block is passed
// over. Within them the checkdist and batch lines drop out, and the "start" prefix is taken off
// before the program's name is compared in either case.
TEST(GuideChecks, OnlySetupLinesOfCommandBlocksAreCommandLines)
{
    const std::string markdown =
        "```cmd\nsetup.exe -a silent.ini -q -r\n\"C:\\Program Files\\Gate\\Setup.exe\"\n"
        "checkdist.exe C:\\Distribution\n```\n"
        "```bat\n@echo off\nstart \"\" /wait \"%DIST%\\setup.exe\" -a s.ini -q -r\nset RC=%ERRORLEVEL%\n```\n"
        "```\nsetup.exe -x\n```\n";
    std::vector<std::string> commands = SetupCommandLines(FencedBlocks(markdown));
    std::vector<std::string> expected = {"setup.exe -a silent.ini -q -r", "\"C:\\Program Files\\Gate\\Setup.exe\"",
                                         "\"%DIST%\\setup.exe\" -a s.ini -q -r"};
    EXPECT_EQ(commands, expected);
    // One entry for each command line, in the same order. The second has no arguments and still
    // gives an empty string.
    EXPECT_EQ(ShownArguments(markdown), (std::vector<std::string>{"-a silent.ini -q -r", "", "-a s.ini -q -r"}));
}

// A line is good when the parser reports no problem and has used every word of it. Slashes and
// dashes count as the same, and -l may stand with or without a file. In the last row the flag for
// -r can be written back just once, so the two given do not match it.
TEST(GuideChecks, CommandLinesMustBeTakenWholeByTheParser)
{
    struct Case {
        const char* szLine;
        bool bTaken;
    } cases[] = {
        {"setup.exe", true},
        {"setup.exe -a silent.ini -q -r", true},
        {"setup.exe /a silent.ini /q /r", true},
        {"setup.exe -a C:\\Deploy\\gate.ini -q -r -l C:\\Deploy\\logs\\gate.log", true},
        {"setup.exe -w -s \\\\server\\share\\Gate -d \"D:\\Programs\\Gate\"", true},
        {"setup.exe -l", true},
        {"setup.exe -SAFE -u -e C:\\Gate.exe", true},
        {"setup.exe -?", true},
        {"setup.exe -x", false},               // not an option
        {"setup.exe -a", false},               // an option without its argument
        {"setup.exe -q", false},               // unattended without an instructions file
        {"setup.exe -A silent.ini", false},    // letters are lower case
        {"setup.exe silent.ini", false},       // a stray word
        {"setup.exe -h -a silent.ini", false}, // the usage text ends the parsing
        {"setup.exe -r -r", false},            // said twice
    };
    for (const Case& c : cases) {
        std::string mismatch = CommandLineMismatch(c.szLine);
        EXPECT_EQ(mismatch.empty(), c.bTaken) << c.szLine << ": " << mismatch;
    }
}

// Rows are taken from the first table after the heading. The table before it and the row after
// "Text" must stay out, and so must the column titles, the separator and "any other", which have
// no code in backquotes.
TEST(GuideChecks, ExitCodeRowsAndTheConstantsBehindThem)
{
    const std::string markdown =
        "## 2. Other\n| `5` (kOther) | x |\n\n## 3. Exit codes\n\n| Code | Meaning |\n|---|---|\n"
        "| `0` (success) | done |\n| `-16` (kExitRebootNeeded) | restart |\n| any other | x |\n"
        "| `160` (ERROR_BAD_ARGUMENTS) | refused |\n\nText\n| `7` (kAfter) | y |\n";
    std::vector<ExitCodeRow> rows = ExitCodeRows(markdown, "Exit codes");
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].nCode, 0);
    EXPECT_EQ(rows[0].strName, "success");
    EXPECT_EQ(rows[1].nCode, -16);
    EXPECT_EQ(rows[1].strName, "kExitRebootNeeded");
    EXPECT_EQ(rows[2].strName, "ERROR_BAD_ARGUMENTS");

    // Covers a plain negative number, a number inside a cast and a hexadecimal one, plus a
    // constant that is no result code and must not be listed as one.
    const std::string source =
        "const int kExitRebootNeeded = -16;\nconst DWORD kRefusedResult = static_cast<DWORD>(-1);\n"
        "const DWORD kResultNoTempFolder = 1632;\nconst DWORD kFieldSize = 0x104;\n";
    long long value = 0;
    ASSERT_TRUE(ConstantValue(source, "kExitRebootNeeded", value));
    EXPECT_EQ(value, -16);
    ASSERT_TRUE(ConstantValue(source, "kRefusedResult", value));
    // The number is taken as written inside the cast, so it is -1 and not the large unsigned value
    // the constant has in the program.
    EXPECT_EQ(value, -1);
    ASSERT_TRUE(ConstantValue(source, "kFieldSize", value));
    EXPECT_EQ(value, 0x104);
    EXPECT_FALSE(ConstantValue(source, "kExitCancelled", value));
    // kFieldSize is missing here because its name has none of the forms that mark a result.
    EXPECT_EQ(ResultConstants(source),
              (std::set<std::string>{"kExitRebootNeeded", "kRefusedResult", "kResultNoTempFolder"}));
}

TEST(GuideChecks, KeysAndSectionsTheSourcesRead)
{
    const std::string source = "GetSettingString(\"Settings\", \"SetupTitle\", 1, \"\");\n"
                               "if (FindLine(\"Settings\", \"StoreHouse\"))\n"
                               "file.FindLine(\"Install\", \"SkipSystem\")\n"
                               "if (!FindLine(\"Billboards\"))\n"
                               "SetupGetLineCountA(file.Handle(), \"Components\")\n"
                               "m_pQueue->systemFiles.Load(Handle(), \"Copy.files.System\");\n"
                               "const char kSection[] = \"ADD_ON_FILES\";\n";
    // A key counts when its text directly follows the section's text in a call, whatever the
    // function. Keys of "Install" therefore do not show up under "Settings".
    EXPECT_EQ(KeysRead(source, "Settings"), (std::set<std::string>{"SetupTitle", "StoreHouse"}));
    EXPECT_EQ(KeysRead(source, "Install"), (std::set<std::string>{"SkipSystem"}));
    // "Settings" comes from the FindLine call, since GetSettingString is not among the forms
    // searched for. "Billboards" shows that a call without a key still names a section.
    EXPECT_EQ(SectionsRead(source), (std::set<std::string>{"ADD_ON_FILES", "Billboards", "Components",
                                                           "Copy.files.System", "Install", "Settings"}));
    // The column title has no backquotes and the last line does not start with a bar, so neither
    // gives a key.
    EXPECT_EQ(TableKeys("| Key | x |\n|---|---|\n| `Title` | 1 text |\n| `CheckVersion` | presence |\nnot | `Row` |\n"),
              (std::set<std::string>{"Title", "CheckVersion"}));
}

// The two logs differ in times, process number, user folder and Program Files folder, and must
// still match. The quote's three runs are found at indexes 1, 4 to 7 and 9 of the real log. The
// two changed copies then show that a different exit code or a lost empty line is noticed.
TEST(GuideChecks, AQuotedLogMatchesAnotherRunsLogButNotAnotherText)
{
    const std::vector<std::string> quoted = {"12/21/26 06:27:28 0x128 Setup started ...",
                                             "...",
                                             "Beginning installation at (06:27 21/12/2026)",
                                             "",
                                             "  Executing \"\"C:\\users\\root\\Temp\\Redist\\cabprog.exe\" /from cab\"",
                                             "DestinationPath = \"C:\\Program Files (x86)\\Morvalen\\Gate\"",
                                             "...",
                                             "ExitCode = 2"};
    const std::vector<std::string> real = {
        "",
        "01/02/27 23:59:01 0x3F Setup started ...",
        "",
        "Command line = setup.exe",
        "Beginning installation at (23:59 02/01/2027)",
        "",
        "  Executing \"\"C:\\users\\builder\\Temp\\Redist\\cabprog.exe\" /from cab\"",
        "DestinationPath = \"C:\\Program Files\\Morvalen\\Gate\"",
        "Begin restore files...",
        "ExitCode = 2"};
    EXPECT_EQ(LogMismatch(quoted, real), "");
    std::vector<std::string> other = real;
    other.back() = "ExitCode = 0";
    EXPECT_NE(LogMismatch(quoted, other), "");
    other = real;
    other[5] = "Installation type is Типичная"; // the empty line after the header is gone
    EXPECT_NE(LogMismatch(quoted, other), "");
}

} // namespace
} // namespace guides
