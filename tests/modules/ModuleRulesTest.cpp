// Which modules run where and with what command line, where lognest.exe runs from, and where
// the add-on files are looked for.
#include "integration/AddOnFiles.h"
#include "integration/Modules.h"

#include <gtest/gtest.h>

#include <string>

using namespace productmodules;

// Unlike the GINA names, tags are case-sensitive and are not trimmed: "haldenln", "HALDENLN " and
// "LOGNESTX" all give kNone.
TEST(ModuleRules, TagsAreComparedExactly)
{
    struct Case {
        const char* szField;
        ModuleTag tag;
    };
    const Case cases[] = {
        {"HALDENLN", ModuleTag::kHaldenLn}, {"LOGNEST", ModuleTag::kLogNest}, {"KESTRELSRV", ModuleTag::kKestrelSrv},
        {"haldenln", ModuleTag::kNone},     {"KestrelSrv", ModuleTag::kNone}, {"", ModuleTag::kNone},
        {"HALDENLN ", ModuleTag::kNone},    {"LOGNESTX", ModuleTag::kNone},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ModuleTagOf(c.szField), c.tag) << '"' << c.szField << '"';
}

// Each row goes from tag to program name, switch and full command line. The program is quoted
// because its path has blanks, and the two blanks before LogNest's switch are part of the expected
// text.
TEST(ModuleRules, CommandLinesAndPlatforms)
{
    struct Case {
        ModuleTag tag;
        bool bInstall;
        const char* szExpected;
        bool bOn9x;
    };
    const Case cases[] = {
        {ModuleTag::kHaldenLn, true, "\"C:\\Program Files\\Gate\\haldenln.exe\" /i", false},
        {ModuleTag::kHaldenLn, false, "\"C:\\Program Files\\Gate\\haldenln.exe\" /u", false},
        {ModuleTag::kLogNest, true, "\"C:\\Program Files\\Gate\\lognest.exe\"  /i", false},
        {ModuleTag::kLogNest, false, "\"C:\\Program Files\\Gate\\lognest.exe\"  /u", false},
        {ModuleTag::kKestrelSrv, true, "\"C:\\Program Files\\Gate\\KestrelSrv.exe\" -regserver", true},
        {ModuleTag::kKestrelSrv, false, "\"C:\\Program Files\\Gate\\KestrelSrv.exe\" -unregserver", true},
    };
    for (const Case& c : cases) {
        const std::string program = std::string("C:\\Program Files\\Gate\\") + ModuleProgram(c.tag);
        EXPECT_EQ(ModuleCommandLine(program, ModuleSwitch(c.tag, c.bInstall)), c.szExpected);
        // The second argument is true for NT and false for Windows 9x, where only KestrelSrv runs.
        EXPECT_TRUE(RunsOnPlatform(c.tag, true));
        EXPECT_EQ(RunsOnPlatform(c.tag, false), c.bOn9x) << c.szExpected;
    }
    EXPECT_FALSE(RunsOnPlatform(ModuleTag::kNone, true));
}

TEST(ModuleRules, LogNestRunsFromTheCompanionFolderWhenTheWindowsFolderIsLong)
{
    EXPECT_EQ(WithClosingBackslash("C:\\WINDOWS"), "C:\\WINDOWS\\");
    EXPECT_EQ(WithClosingBackslash("C:\\WINDOWS\\"), "C:\\WINDOWS\\");
    EXPECT_EQ(WithClosingBackslash("C:\\"), "C:\\");
    // 3 characters for "C:\", 46 letters and the closing backslash make 50, the longest Windows
    // folder that needs no companion folder. One character more, 51, needs it.
    const std::string fifty = "C:\\" + std::string(46, 'w') + "\\";
    ASSERT_EQ(fifty.size(), 50u);
    EXPECT_FALSE(NeedsCompanionFolder(fifty));
    EXPECT_TRUE(NeedsCompanionFolder(fifty + "x"));
    // Only the drive is taken from the path; the folders below it play no part.
    EXPECT_EQ(CompanionFolderOn("D:\\Program Files\\Gate\\Logon"), "D:\\HaldenLogon");
}

// Without an extractor path the second argument is the only source. With one, the folder of the
// extractor comes first and the second argument becomes the fallback. Every folder returned ends
// in one backslash, while a missing fallback is "".
TEST(AddOnRules, SourcesFollowTheExtractorOption)
{
    EXPECT_EQ(addons::PrimarySource("", "E:\\dist"), "E:\\dist\\");
    EXPECT_EQ(addons::PrimarySource("", "E:\\dist\\"), "E:\\dist\\");
    EXPECT_EQ(addons::FallbackSource("", "E:\\dist"), "");
    EXPECT_EQ(addons::PrimarySource("F:\\cd\\gate.exe", "C:\\Temp\\stt1"), "F:\\cd\\");
    EXPECT_EQ(addons::FallbackSource("F:\\cd\\gate.exe", "C:\\Temp\\stt1"), "C:\\Temp\\stt1\\");
}
