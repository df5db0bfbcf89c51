// The checker's own rules: its command line, where a section's lines stand in a file, and how
// findings make the exit code.
#include "CheckerOptions.h"
#include "Findings.h"
#include "ScriptLines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(CheckerOptions, CommandLines)
{
    struct Case {
        std::vector<std::string> arguments;
        std::string folder;
        std::vector<std::string> instructions;
        bool bQuiet;
        // Empty for a command line that must be accepted; otherwise the exact message expected
        // back.
        std::string problem;
    };
    const Case cases[] = {
        {{"D:\\dist"}, "D:\\dist", {}, false, ""},
        {{"--quiet", "D:\\dist"}, "D:\\dist", {}, true, ""},
        {{"D:\\dist", "--instructions", "silent.ini", "--instructions", "C:\\remove.ini", "--quiet"},
         "D:\\dist",
         {"silent.ini", "C:\\remove.ini"},
         true,
         ""},
        {{}, "", {}, false, "no distribution folder"},
        {{"--quiet"}, "", {}, true, "no distribution folder"},
        {{"D:\\dist", "--instructions"}, "D:\\dist", {}, false, "--instructions needs a file"},
        {{"D:\\dist", "E:\\other"}, "D:\\dist", {}, false, "one distribution folder only"},
        {{"D:\\dist", "--verbose"}, "D:\\dist", {}, false, "unknown option --verbose"},
        {{""}, "", {}, false, "an empty distribution folder name"},
    };
    for (const Case& c : cases) {
        // Each argument goes in brackets so that the trace tells an empty argument, "[]", from no
        // arguments at all, "".
        std::string joined;
        for (const std::string& a : c.arguments)
            joined += "[" + a + "]";
        SCOPED_TRACE(joined);
        CheckerOptions options = ParseCheckerOptions(c.arguments);
        EXPECT_EQ(options.strProblem, c.problem);
        // A refused command line is judged by its message alone. The folder, instructions and
        // quiet values in the rows with a problem are therefore not compared, and changing them
        // changes no result.
        if (c.problem.empty()) {
            EXPECT_EQ(options.strFolder, c.folder);
            EXPECT_EQ(options.instructions, c.instructions);
            EXPECT_EQ(options.bQuiet, c.bQuiet);
        }
    }
}

TEST(ScriptLines, SectionLinesAsSetupApiCountsThem)
{
    ScriptLines lines;
    lines.Parse("; heading comment\r\n"          // 1
                "[Version]\r\n"                  // 2
                "Signature=\"$Windows NT$\"\r\n" // 3
                "\r\n"                           // 4
                "[Files]\r\n"                    // 5
                "  ; an indented comment\r\n"    // 6
                "a.txt\r\n"                      // 7
                "b.txt=1,\"x;y\" ; quoted ;\r\n" // 8
                "c.txt=1,\\\r\n"                 // 9: continued on 10
                "   Sub\r\n"                     // 10
                "[Other]\r\n"                    // 11
                "k=v\r\n"                        // 12
                "[files]\n"                      // 13: the same section again, LF only
                "d.txt");                        // 14, no line end
    EXPECT_EQ(lines.HeaderOf("Files"), 5);
    EXPECT_EQ(lines.HeaderOf("OTHER"), 11);
    EXPECT_EQ(lines.HeaderOf("Missing"), 0);
    const int expected[] = {7, 8, 9, 14};
    for (unsigned i = 0; i < 4; ++i)
        EXPECT_EQ(lines.LineOf("files", i), expected[i]) << i;
    // The two sections hold four lines together, so index 4 is past the end and gives 0.
    EXPECT_EQ(lines.LineOf("Files", 4), 0);
    EXPECT_EQ(lines.LineOf("Version", 0), 3);
    EXPECT_EQ(lines.LineOf("Other", 0), 12);
}

// The worst finding sets the exit code: 0 for none, 1 for warnings alone, 2 as soon as there is an
// error.
TEST(Findings, LinesSummaryAndExitCode)
{
    Findings none;
    EXPECT_EQ(none.ExitCode(), 0);
    EXPECT_EQ(none.Summary(), "checkdist: 0 error(s), 0 warning(s)");

    Findings warned;
    warned.Warning("core.inf", 4, "w");
    EXPECT_EQ(warned.ExitCode(), 1);

    Findings both;
    // A line below zero is written as 0, so -3 becomes "setup.inf:0:".
    both.Error("setup.inf", -3, "e");
    both.Warning("a.inf", 7, "w");
    EXPECT_EQ(both.ExitCode(), 2);
    // Findings keep the order in which they were reported: setup.inf stays before a.inf.
    EXPECT_EQ(both.Lines(), (std::vector<std::string>{"setup.inf:0: error: e", "a.inf:7: warning: w"}));
    EXPECT_EQ(both.Summary(), "checkdist: 1 error(s), 1 warning(s)");
}

} // namespace
