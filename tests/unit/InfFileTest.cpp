#include "script/InfFile.h"

#include "TestFiles.h"

#include <gtest/gtest.h>

namespace {
const char kScript[] =
    "[Version]\r\nSignature=\"$Windows NT$\"\r\n"
    "[Settings]\r\nTitle=\"Клиент\"\r\nNumber=0x1F\r\nEmpty=\r\n"
    "[Run]\r\nA=1\r\nB=2\r\nProgram=x, y\r\n";
}

TEST(InfFileTest, ReadsFieldsWithDefaults)
{
    ScratchFolder dir;
    InfFile inf;
    ASSERT_TRUE(inf.OpenScript(dir.WriteAnsi("SETUP.INF", kScript).c_str()));
    EXPECT_EQ(inf.FileName(), "setup.inf");
    EXPECT_EQ(AnsiToUtf8(inf.GetSettingString("Settings", "Title", 1, "")), "Клиент");
    EXPECT_STREQ(inf.GetSettingString("Settings", "SetupTitle", 1, ""), "");
    EXPECT_STREQ(inf.GetSettingString("Settings", "Title", 2, "dflt"), "dflt");
    EXPECT_EQ(inf.GetSettingInt("Settings", "Number", 1, 0), 31);
    EXPECT_EQ(inf.GetSettingInt("Settings", "Missing", 1, 7), 7);
    ASSERT_TRUE(inf.FindLine("Settings", "Title"));
    EXPECT_TRUE(inf.FieldIsNonEmpty(1));
    ASSERT_TRUE(inf.FindLine("Settings", "Empty"));
    EXPECT_FALSE(inf.FieldIsNonEmpty(1));
    EXPECT_FALSE(inf.FieldIsNonEmpty(2));
}

TEST(InfFileTest, AFieldLongerThanTheBufferGivesTheDefault)
{
    ScratchFolder dir;
    std::string script = "[Version]\r\nSignature=\"$Windows NT$\"\r\n[S]\r\nLong=" + std::string(600, 'x') +
                         "\r\nFits=" + std::string(511, 'y') + "\r\n";
    InfFile inf;
    ASSERT_TRUE(inf.OpenScript(dir.WriteAnsi("long.inf", script).c_str()));
    // Windows refuses a field that does not fit the buffer; Wine's parser already cuts every
    // field at 511 characters. Either way the read stays inside the buffer.
    std::string longField = inf.GetSettingString("S", "Long", 1, "dflt");
    EXPECT_TRUE(longField == "dflt" || longField == std::string(511, 'x')) << longField.size();
    EXPECT_EQ(std::string(inf.GetSettingString("S", "Fits", 1, "dflt")), std::string(511, 'y'));
    char small[10];
    EXPECT_FALSE(inf.GetSettingStringInto("S", "Fits", small, sizeof small, 1));
}

TEST(InfFileTest, NextLineWalksEveryLineAfterTheKeyedOne)
{
    ScratchFolder dir;
    InfFile inf;
    ASSERT_TRUE(inf.OpenScript(dir.WriteAnsi("walk.inf", kScript).c_str()));
    ASSERT_TRUE(inf.FindLine("Run", "B"));
    std::string keys = inf.GetString(0, "?");
    while (inf.NextLine())
        keys += inf.GetString(0, "?");
    EXPECT_EQ(keys, "BProgram");
}

TEST(InfFileTest, FieldErrorNamesScriptLineAndSection)
{
    ScratchFolder dir;
    InfFile inf;
    ASSERT_TRUE(inf.OpenScript(dir.WriteAnsi("walk.inf", kScript).c_str()));
    ASSERT_TRUE(inf.FindLine("Run", "Program"));
    // Lines and sections are counted from 0: [Run] is the third section, Program its third line.
    EXPECT_EQ(inf.FieldError(), "Error in file walk.inf (Line: 2 of 2 section ; Field : \"Program\") !");
    EXPECT_EQ(inf.FieldError(5, "given"), "Error in file walk.inf (Line: 5 of 2 section ; Field : \"given\") !");
}

TEST(InfFileTest, MissingOrBrokenScriptsDoNotOpen)
{
    ScratchFolder dir;
    InfFile missing;
    EXPECT_FALSE(missing.OpenScript(dir.File("none.inf").c_str()));
    EXPECT_FALSE(missing.IsOpen());
    EXPECT_NE(missing.OpenError(), 0u);
    InfFile broken;
    EXPECT_FALSE(broken.OpenScript(dir.WriteAnsi("bad.inf", "[Version\r\nSignature=\"$Windows NT$\"\r\n[S\r\n").c_str()));
    EXPECT_FALSE(broken.IsOpen());
    // A closed script answers every read with the default.
    EXPECT_STREQ(broken.GetSettingString("S", "K", 1, "d"), "d");
    EXPECT_EQ(broken.GetSettingInt("S", "K", 1, 9), 9);
}

TEST(InfFileTest, ErrorTexts)
{
    EXPECT_STREQ(InfErrorText(ERROR_SECTION_NOT_FOUND), "The section was not found in the INF file.");
    EXPECT_STREQ(InfErrorText(ERROR_GENERAL_SYNTAX), "The general syntax is incorrect.");
    EXPECT_STREQ(InfErrorText(0x1234), "Unknown Scode");
    // The system has no text for SetupAPI's own codes: the INF text and the code follow.
    EXPECT_EQ(InfFile::ErrorText(ERROR_SECTION_NOT_FOUND), "The section was not found in the INF file. (0xe0000101)");
    EXPECT_FALSE(InfFile::ErrorText(ERROR_FILE_NOT_FOUND).empty());
    char small[8];
    InfFile::ErrorText(0xE0000003, small, sizeof small);
    EXPECT_EQ(std::string(small).size(), 7u);
}

TEST(InfFileTest, ScriptIdentityIsTheLowerCaseFileName)
{
    EXPECT_EQ(ScriptIdentity("C:\\Dist\\SETUP.INF"), "setup.inf");
    EXPECT_EQ(ScriptIdentity("Client.Inf"), "client.inf");
    EXPECT_EQ(ScriptIdentity("a/b\\C.INF"), "c.inf");
}
