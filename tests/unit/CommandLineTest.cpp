#include "app/CommandLine.h"

#include <gtest/gtest.h>

using Tokens = std::vector<std::string>;

struct TokenCase {
    const char* line;
    Tokens tokens;
};

class TokenizeTest : public ::testing::TestWithParam<TokenCase> {};

TEST_P(TokenizeTest, SplitsAsTheCommandLineRulesSay)
{
    EXPECT_EQ(TokenizeCommandLine(GetParam().line), GetParam().tokens);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TokenizeTest,
    ::testing::Values(TokenCase{"setup.exe", {"setup.exe"}}, TokenCase{"  setup.exe   -w\t-r  ", {"setup.exe", "-w", "-r"}},
                      TokenCase{"\"C:\\Program Files\\setup.exe\" -a \"C:\\My Dir\\s.ini\"",
                                {"C:\\Program Files\\setup.exe", "-a", "C:\\My Dir\\s.ini"}},
                      // A quote followed by another character does not end the token.
                      TokenCase{"x \"a\"b c\" d", {"x", "a\"b c", "d"}},
                      // Unbalanced quote: the token runs to the end of the line.
                      TokenCase{"x -l \"C:\\log file.txt", {"x", "-l", "C:\\log file.txt"}},
                      TokenCase{"x \"\" y", {"x", "", "y"}}, TokenCase{"", {}}));

TEST(CommandLineOptionsTest, SilentWithFile)
{
    auto o = ParseCommandLineOptions(TokenizeCommandLine("setup /w /a \"C:\\a b\\s.ini\""));
    EXPECT_TRUE(o.bSilent);
    EXPECT_TRUE(o.bNoBackground);
    EXPECT_EQ(o.strInstructionsFile, "C:\\a b\\s.ini");
}

TEST(CommandLineOptionsTest, OptionMissingItsArgumentIsIgnored)
{
    auto o = ParseCommandLineOptions(TokenizeCommandLine("setup -a"));
    EXPECT_FALSE(o.bSilent);
    auto d = ParseCommandLineOptions(TokenizeCommandLine("setup -w -d"));
    EXPECT_FALSE(d.bDestination);
    EXPECT_TRUE(d.bNoBackground);
}

TEST(CommandLineOptionsTest, LogTakesTheNextTokenWhateverItLooksLike)
{
    auto o = ParseCommandLineOptions(TokenizeCommandLine("setup -l -a x.ini"));
    EXPECT_TRUE(o.bKeepLog);
    EXPECT_TRUE(o.bLogFile);
    EXPECT_EQ(o.strLogFile, "-a");
    EXPECT_FALSE(o.bSilent);

    auto last = ParseCommandLineOptions(TokenizeCommandLine("setup -l"));
    EXPECT_TRUE(last.bKeepLog);
    EXPECT_FALSE(last.bLogFile);
}

TEST(CommandLineOptionsTest, LettersAreLowerCaseOnlyButSafeIsAnyCase)
{
    auto o = ParseCommandLineOptions(TokenizeCommandLine("setup -A x.ini -SAFE -W -x /u"));
    EXPECT_FALSE(o.bSilent);
    EXPECT_FALSE(o.bNoBackground);
    EXPECT_TRUE(o.bSafeMode);
    EXPECT_TRUE(o.bMaintenance);
}

TEST(CommandLineOptionsTest, HelpStopsParsing)
{
    auto o = ParseCommandLineOptions(TokenizeCommandLine("setup -w -? -r"));
    EXPECT_TRUE(o.bHelp);
    EXPECT_TRUE(o.bNoBackground);
    EXPECT_FALSE(o.bNoReboot);
    EXPECT_TRUE(ParseCommandLineOptions(TokenizeCommandLine("setup /h")).bHelp);
}

TEST(CommandLineOptionsTest, SourcesStackInOrderAndHiddenOptions)
{
    auto o = ParseCommandLineOptions(TokenizeCommandLine("setup -s A -s B -e C:\\x\\ext.exe -r stray"));
    EXPECT_EQ(o.sources, (Tokens{"A", "B"}));
    EXPECT_TRUE(o.bExtractor);
    EXPECT_EQ(o.strExtractor, "C:\\x\\ext.exe");
    EXPECT_TRUE(o.bNoReboot);
}

TEST(CommandLineOptionsTest, UsageTextIsExact)
{
    std::string text = kUsageText;
    EXPECT_EQ(text.substr(0, 34), "Setup command line parameters :\n\n ");
    EXPECT_NE(text.find("    -l [<file>]    \t: Write log information to <file>, or if <file> not specifed \n"),
              std::string::npos);
    EXPECT_EQ(text.back(), 'n'); // "... after installation" with no final line feed
}
