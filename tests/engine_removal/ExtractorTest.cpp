#include "ExtractorRules.h"
#include "RemovalFixtures.h"

#include <gtest/gtest.h>

TEST(ExtractorRulesTest, TargetFolderFromArguments)
{
    struct Case {
        std::vector<std::string> arguments;
        const char* folder;
    } cases[] = {
        {{"-x:C:\\Temp\\stt1"}, "C:\\Temp\\stt1"},
        {{"-X:C:\\a b\\c"}, "C:\\a b\\c"},
        {{"-x:"}, ""},
        {{}, ""},
        {{"/x:C:\\T"}, ""},
        {{"-x:C:\\T", "more"}, ""},
        {{"C:\\T"}, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TargetFolderFromArguments(c.arguments), c.folder) << c.arguments.size();
}

TEST(ExtractorRulesTest, PathWithoutExtensionAndExitCodes)
{
    EXPECT_EQ(PathWithoutExtension("C:\\d\\dist.exe"), "C:\\d\\dist");
    EXPECT_EQ(PathWithoutExtension("C:\\d.x\\dist"), "C:\\d.x\\dist");
    struct Case {
        const char* text;
        int code;
    } cases[] = {{"7", 7}, {" 0\r\n", 0}, {"-16\n", -16}, {"", 1}, {"x", 1}, {"3 4", 1}, {"99999999999", 1}};
    for (const auto& c : cases)
        EXPECT_EQ(ExitCodeFromText(c.text, kDefaultExitCode), c.code) << c.text;
}

namespace {
// A distribution with a copy of the extractor as dist.exe and its payload beside it.
struct Distribution {
    Scratch dir;
    std::string exe = dir.File("medium\\dist.exe");
    std::string target = dir.File("stt 1");
    bool ready = false;

    explicit Distribution(bool payload)
    {
        dir.MakeFolder("medium");
        ready = CopyFileA(BuildBinary("extractor").c_str(), exe.c_str(), FALSE) != FALSE;
        if (payload) {
            dir.Write("medium\\dist.payload\\setup.inf", "[Version]\r\n");
            dir.Write("medium\\dist.payload\\bin\\deep\\tool.dll", std::string("MZ\0\1", 4));
        }
    }
    int Run(const std::string& arguments) { return RunProgram("\"" + exe + "\" " + arguments, dir.Path(), 20000); }
};
} // namespace

TEST(ExtractorTest, CopiesThePayloadAndExitsWithTheChosenCode)
{
    struct Case {
        const char* exitCodeFile; // null: none
        int code;
    } cases[] = {{nullptr, 1}, {"0", 0}, {"1067\r\n", 1067}};
    for (const auto& c : cases) {
        Distribution dist(true);
        ASSERT_TRUE(dist.ready);
        if (c.exitCodeFile)
            dist.dir.Write("medium\\dist.exitcode", c.exitCodeFile);
        EXPECT_EQ(dist.Run("-x:\"" + dist.target + "\""), c.code);
        EXPECT_EQ(ReadBytes(dist.target + "\\setup.inf"), "[Version]\r\n");
        EXPECT_EQ(ReadBytes(dist.target + "\\bin\\deep\\tool.dll"), std::string("MZ\0\1", 4));
    }
}

TEST(ExtractorTest, FailuresExitWithZero)
{
    {
        Distribution dist(false);
        ASSERT_TRUE(dist.ready);
        EXPECT_EQ(dist.Run("-x:\"" + dist.target + "\""), 0);
        EXPECT_FALSE(Exists(dist.target));
    }
    for (const char* arguments : {"", "\"C:\\elsewhere\"", "-x:\"\""}) {
        Distribution dist(true);
        ASSERT_TRUE(dist.ready);
        EXPECT_EQ(dist.Run(arguments), 0) << arguments;
    }
}
