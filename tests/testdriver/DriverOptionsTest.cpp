/*
 * Checks that ParseDriverCommandLine parts the driver's own options from the program to run at the
 * first bare --. The parser returns an empty string on success and an error text otherwise, and
 * fills the DriverOptions it is given. Tables of accepted and refused lines drive two tests, with
 * a fresh DriverOptions for each line; a third test parses twice into the same one.
 */
#include "testdriver/DriverOptions.h"

#include <gtest/gtest.h>

namespace testdriver {
namespace {

struct OptionsCase {
    const char* commandLine;
    const char* script;
    const char* transcript;
    double timeout;
    double grace;
    const char* child;
};

// Where a row leaves an option out, the defaults show: empty paths, 120 s timeout, 1 s grace. The
// child part keeps its quotes, double spaces and trailing blanks, and a second -- belongs to it.
const OptionsCase kValid[] = {
    {"testdriver.exe -- setup.exe", "", "", 120, 1, "setup.exe"},
    {"\"C:\\a b\\testdriver.exe\" -- setup.exe -s", "", "", 120, 1, "setup.exe -s"},
    {"td --script s.txt --transcript t.txt --timeout 30 -- setup.exe", "s.txt", "t.txt", 30, 1, "setup.exe"},
    {"td --script=\"C:\\my dir\\s.txt\" --grace 0.25 -- x", "C:\\my dir\\s.txt", "", 120, 0.25, "x"},
    {"td --transcript \"Z:\\tmp\\t t.txt\" --   \"C:\\p q\\setup.exe\"  -a \"x y\"  ", "", "Z:\\tmp\\t t.txt", 120, 1,
     "\"C:\\p q\\setup.exe\"  -a \"x y\"  "},
    {"td -- prog -- --script inner", "", "", 120, 1, "prog -- --script inner"},
    {"td\t--timeout=1.5\t--\tprog", "", "", 1.5, 1, "prog"},
};

TEST(DriverOptions, TakesTheChildCommandLineVerbatimAfterDashDash)
{
    for (const OptionsCase& c : kValid) {
        SCOPED_TRACE(c.commandLine);
        DriverOptions options;
        ASSERT_EQ(ParseDriverCommandLine(c.commandLine, options), "");
        EXPECT_EQ(options.scriptPath, c.script);
        EXPECT_EQ(options.transcriptPath, c.transcript);
        EXPECT_DOUBLE_EQ(options.timeoutSeconds, c.timeout);
        EXPECT_DOUBLE_EQ(options.graceSeconds, c.grace);
        EXPECT_EQ(options.childCommandLine, c.child);
    }
}

TEST(DriverOptions, RejectsBadCommandLines)
{
    // A quoted -- is not the separator but an unknown option. why is just a part of the expected
    // message.
    struct {
        const char* commandLine;
        const char* why;
    } const cases[] = {
        {"td", "missing"},
        {"td setup.exe", "unknown option 'setup.exe'"},
        {"td --script s.txt", "missing"},
        {"td --", "no program"},
        {"td --   ", "no program"},
        {"td \"--\" prog", "unknown option '--'"},
        {"td --timeout -- prog", "--timeout needs"},
        {"td --timeout 0 -- prog", "--timeout needs"},
        {"td --timeout ten -- prog", "--timeout needs"},
        {"td --grace=-1 -- prog", "--grace needs"},
        {"td --script", "--script needs a value"},
        {"td --verbose -- prog", "unknown option '--verbose'"},
        {"td --pictures \"\" -- prog", "--pictures needs a folder"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.commandLine);
        DriverOptions options;
        const std::string error = ParseDriverCommandLine(c.commandLine, options);
        EXPECT_NE(error.find(c.why), std::string::npos) << error;
    }
}

TEST(DriverOptions, TakesAPicturesFolder)
{
    DriverOptions options;
    ASSERT_EQ(ParseDriverCommandLine("td --pictures \"C:\\shots here\" -- prog", options), "");
    EXPECT_EQ(options.picturesFolder, "C:\\shots here");
    // Parsing again into the same options has to clear the earlier folder, since --pictures after
    // -- belongs to the child.
    ASSERT_EQ(ParseDriverCommandLine("td -- prog --pictures x", options), "");
    EXPECT_EQ(options.picturesFolder, "");
}

}  // namespace
}  // namespace testdriver
