// The list of folders per shared module ("Location") and the names of postponed registrations.
#include "integration/SharedModuleRules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using modules::IsFolderEntry;
using modules::IsListed;
using modules::LocationEntries;
using modules::WithFolder;
using modules::WithoutFolder;

TEST(LocationList, AddingAFolder)
{
    struct Case {
        const char* szText;
        const char* szFolder;
        const char* szExpected;
    } cases[] = {
        {"", "C:\\A\\", "C:\\A\\;"},
        {"C:\\A\\;", "D:\\B\\", "C:\\A\\;D:\\B\\;"},
        // Listed already: the list stays as it is.
        {"C:\\A\\;D:\\B\\;", "C:\\A\\", "C:\\A\\;D:\\B\\;"},
        {"C:\\A\\;D:\\B\\;", "D:\\B\\", "C:\\A\\;D:\\B\\;"},
        // Case counts.
        {"C:\\A\\;", "C:\\a\\", "C:\\A\\;C:\\a\\;"},
        // Only whole entries count: a folder inside another's name is not listed.
        {"C:\\A\\B\\;", "C:\\A\\", "C:\\A\\B\\;C:\\A\\;"},
        {"X:\\C:\\A\\;", "C:\\A\\", "X:\\C:\\A\\;C:\\A\\;"},
        // A list that lost its last ";" gets it back before the new folder.
        {"C:\\A\\", "D:\\B\\", "C:\\A\\;D:\\B\\;"},
        {"garbage", "D:\\B\\", "garbage;D:\\B\\;"},
        {";;", "D:\\B\\", ";;D:\\B\\;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.szText) + " + " + c.szFolder);
        EXPECT_EQ(WithFolder(c.szText, c.szFolder), c.szExpected);
        EXPECT_TRUE(IsListed(WithFolder(c.szText, c.szFolder), c.szFolder));
    }
}

TEST(LocationList, RemovingAFolder)
{
    struct Case {
        const char* szText;
        const char* szFolder;
        bool bListed;
        const char* szExpected;
    } cases[] = {
        {"C:\\A\\;", "C:\\A\\", true, ""},
        {"C:\\A\\;D:\\B\\;", "C:\\A\\", true, "D:\\B\\;"},
        {"C:\\A\\;D:\\B\\;", "D:\\B\\", true, "C:\\A\\;"},
        {"C:\\A\\;D:\\B\\;E:\\C\\;", "D:\\B\\", true, "C:\\A\\;E:\\C\\;"},
        // The last entry without its ";" is an entry all the same.
        {"C:\\A\\;D:\\B\\", "D:\\B\\", true, "C:\\A\\;"},
        // Never a folder that only contains the name, never another case.
        {"C:\\A\\B\\;", "C:\\A\\", false, "C:\\A\\B\\;"},
        {"C:\\A\\B\\;C:\\A\\;", "C:\\A\\", true, "C:\\A\\B\\;"},
        {"C:\\a\\;", "C:\\A\\", false, "C:\\a\\;"},
        {"", "C:\\A\\", false, ""},
        // One copy counted twice goes once at a time.
        {"C:\\A\\;C:\\A\\;", "C:\\A\\", true, "C:\\A\\;"},
        {"garbage;C:\\A\\;", "C:\\A\\", true, "garbage;"},
        {"C:\\A\\;", "", false, "C:\\A\\;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.szText) + " - " + c.szFolder);
        std::string result = "untouched";
        EXPECT_EQ(WithoutFolder(c.szText, c.szFolder, result), c.bListed);
        EXPECT_EQ(c.bListed ? result : std::string(c.szText), c.szExpected);
        if (!c.bListed) {
            EXPECT_EQ(result, "untouched");
        }
    }
}

// A copy added and removed again leaves the list as it was, whatever else it held.
TEST(LocationList, AddThenRemoveGivesTheListBack)
{
    for (const char* text : {"", "C:\\A\\;", "C:\\A\\;D:\\B\\;", "C:\\X\\Y\\;"}) {
        SCOPED_TRACE(text);
        std::string result;
        ASSERT_TRUE(WithoutFolder(WithFolder(text, "E:\\New\\"), "E:\\New\\", result));
        EXPECT_EQ(result, text);
    }
}

TEST(LocationList, Entries)
{
    EXPECT_EQ(LocationEntries(""), std::vector<std::string>{});
    EXPECT_EQ(LocationEntries("C:\\A\\;D:\\B\\;"), (std::vector<std::string>{"C:\\A\\", "D:\\B\\"}));
    EXPECT_EQ(LocationEntries(";C:\\A\\;;D:\\B\\"), (std::vector<std::string>{"C:\\A\\", "D:\\B\\"}));
}

TEST(LocationList, WhatCountsAsAFolder)
{
    struct Case {
        const char* szEntry;
        bool bFolder;
    } cases[] = {
        {"C:\\A\\", true},
        {"c:\\Program Files\\Morvalen\\", true},
        {"\\\\server\\share\\A\\", true},
        {"C:\\", true},
        {"C:\\A", false},
        {"A\\", false},
        {"\\A\\", false},
        {"\\\\\\", false},
        {"1:\\A\\", false},
        {"C:\\A:B\\", false},
        {"C:\\A\x01\\", false},
        {"C:\\A|B\\", false},
        {"", false},
        {"garbage", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsFolderEntry(c.szEntry), c.bFolder) << c.szEntry;
}

TEST(LocationList, ValueBytesAsText)
{
    const BYTE text[] = {'C', ':', '\\', 'A', '\\', ';', 0, 'x'};
    EXPECT_EQ(modules::LocationText(text, sizeof text), "C:\\A\\;");
    // No terminating zero: the bytes there are.
    EXPECT_EQ(modules::LocationText(text, 6), "C:\\A\\;");
    // A DWORD's bytes are garbage text, never more than the value holds.
    const BYTE number[] = {1, 0, 0, 0};
    EXPECT_EQ(modules::LocationText(number, sizeof number), "\x01");
    EXPECT_EQ(modules::LocationText(nullptr, 0), "");
}

TEST(ModulePath, SplitsIntoFolderAndName)
{
    modules::ModulePath parts;
    ASSERT_TRUE(modules::SplitModulePath("C:\\Program Files\\A\\grid.ocx", parts));
    EXPECT_EQ(parts.strFolder, "C:\\Program Files\\A\\");
    EXPECT_EQ(parts.strName, "grid.ocx");
    EXPECT_EQ(modules::ModuleKeyOf(parts.strName), "Software\\Morvalen\\Windows\\Setup\\Modules\\grid.ocx");
    for (const char* bad : {"grid.ocx", "C:\\A\\", "", "\\grid.ocx"})
        EXPECT_FALSE(modules::SplitModulePath(bad, parts)) << bad;
    // The folder has room for 259 characters.
    EXPECT_TRUE(modules::SplitModulePath("C:\\" + std::string(255, 'a') + "\\m.dll", parts));
    EXPECT_FALSE(modules::SplitModulePath("C:\\" + std::string(256, 'a') + "\\m.dll", parts));
}

TEST(RegSvr32, ExitCodesAndCommandLines)
{
    const char* texts[] = {"NO ERROR", "FAIL_ARGS", "FAIL_OLE", "FAIL_LOAD", "FAIL_ENTRY", "FAIL_REG", "UNKNOWN ERROR"};
    for (DWORD code = 0; code < 7; ++code)
        EXPECT_STREQ(modules::RegSvr32ExitText(code), texts[code]);
    EXPECT_STREQ(modules::RegSvr32ExitText(0xFFFFFFFF), "UNKNOWN ERROR");

    EXPECT_EQ(modules::RegisterCommand("C:\\windows\\system32", "C:\\A\\grid.ocx"),
              "\"C:\\windows\\system32\\RegSvr32.exe\" /s \"C:\\A\\grid.ocx\"");
    EXPECT_EQ(modules::UnregisterCommand("C:\\windows\\system32", "C:\\A\\grid.ocx"),
              "\"C:\\windows\\system32\\RegSvr32.exe\" /u /s \"C:\\A\\grid.ocx\"");
    // A command line that would not fit is not cut short: there is none.
    const std::string system = "C:\\windows\\system32";
    const std::string fixed = "\"" + system + "\\RegSvr32.exe\" /s \"\"";
    const std::string longest = "C:\\" + std::string(259 - fixed.size() - 3, 'a');
    EXPECT_EQ(modules::RegisterCommand(system, longest).size(), 259u);
    EXPECT_EQ(modules::RegisterCommand(system, longest + "a"), "");
}

TEST(RunOnceName, PathAddedToTheDrawnBytes)
{
    struct Case {
        const char* szPath;
        std::array<unsigned char, 8> drawn;
        const char* szName;
    } cases[] = {
        {"", {0, 0, 0, 0, 0, 0, 0, 0}, "0000000000000000"},
        {"", {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}, "0123456789ABCDEF"},
        {"A", {0, 0, 0, 0, 0, 0, 0, 0}, "4100000000000000"},
        // The ninth character goes to the first byte again.
        {"ABCDEFGHI", {0, 0, 0, 0, 0, 0, 0, 0}, "8A42434445464748"},
        // Sums are kept to 8 bits.
        {"\xFF", {0x02, 0, 0, 0, 0, 0, 0, 0}, "0100000000000000"},
        {"C:\\A\\grid.ocx", {0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x80}, "B788FBE424C7E2E9"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(modules::RunOnceValueName(c.szPath, c.drawn), c.szName) << c.szPath;
}

} // namespace
