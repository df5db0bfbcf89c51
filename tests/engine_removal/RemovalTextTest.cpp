#include "engine/Removal.h"

#include <gtest/gtest.h>

TEST(WinInitRenameLineTest, NewNameOrNulThenTheFile)
{
    struct Case {
        const char* newName;
        const char* file;
        const char* line;
    } cases[] = {
        {"C:\\WINDOWS\\SYSTEM\\ATL.DLL", "C:\\WINDOWS\\SYSTEM\\ATLA.DLL", "C:\\WINDOWS\\SYSTEM\\ATL.DLL=C:\\WINDOWS\\SYSTEM\\ATLA.DLL\r\n"},
        {nullptr, "C:\\PROGRA~1\\PROD\\SETUP.EXE", "NUL=C:\\PROGRA~1\\PROD\\SETUP.EXE\r\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WinInitRenameLine(c.newName, c.file), c.line) << c.file;
}

TEST(InsertWinInitRenameTest, UnderTheHeaderNewestFirstElseAppended)
{
    const std::string line = "NUL=C:\\A.TXT\r\n";
    struct Case {
        const char* before;
        const char* after;
    } cases[] = {
        {"", "[Rename]\r\nNUL=C:\\A.TXT\r\n"},
        {"[Rename]\r\n", "[Rename]\r\nNUL=C:\\A.TXT\r\n"},
        {"[Rename]\r\nC:\\B=C:\\OLD\r\n", "[Rename]\r\nNUL=C:\\A.TXT\r\nC:\\B=C:\\OLD\r\n"},
        {"[boot]\r\nx=1\r\n[Rename]\r\nNUL=C:\\OLD\r\n[later]\r\ny=2\r\n",
         "[boot]\r\nx=1\r\n[Rename]\r\nNUL=C:\\A.TXT\r\nNUL=C:\\OLD\r\n[later]\r\ny=2\r\n"},
        {"[boot]\r\nx=1\r\n", "[boot]\r\nx=1\r\n[Rename]\r\nNUL=C:\\A.TXT\r\n"},
        // Only the exact header counts.
        {"[rename]\r\n", "[rename]\r\n[Rename]\r\nNUL=C:\\A.TXT\r\n"},
        {"[Rename]x\r\n", "[Rename]x\r\n[Rename]\r\nNUL=C:\\A.TXT\r\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(InsertWinInitRename(c.before, line), c.after) << c.before;
}

TEST(InsertWinInitRenameTest, TwoRenamesInARowShareOneSection)
{
    std::string text = InsertWinInitRename("", "NUL=C:\\FIRST\r\n");
    text = InsertWinInitRename(text, "C:\\NEW=C:\\SECOND\r\n");
    EXPECT_EQ(text, "[Rename]\r\nC:\\NEW=C:\\SECOND\r\nNUL=C:\\FIRST\r\n");
}

TEST(UnsetupBatchTextTest, ExactText)
{
    EXPECT_EQ(UnsetupBatchText("C:\\PROGRA~1\\MORVAL~1\\CLIENT\\SETUP.EXE", "C:\\PROGRA~1\\MORVAL~1\\CLIENT",
                               "C:\\PROGRA~1\\MORVAL~1"),
              ":Repeat\r\n"
              "del \"C:\\PROGRA~1\\MORVAL~1\\CLIENT\\SETUP.EXE\"\r\n"
              "if exist \"C:\\PROGRA~1\\MORVAL~1\\CLIENT\\SETUP.EXE\" goto Repeat\r\n"
              "rmdir \"C:\\PROGRA~1\\MORVAL~1\\CLIENT\"\r\n"
              "rmdir \"C:\\PROGRA~1\\MORVAL~1\"\r\n"
              "del \"unsetup.bat\"\r\n");
}

TEST(UnsetupBatchTextTest, PercentSignsStayLiteral)
{
    struct Case {
        const char* path;
        const char* inBatch;
    } cases[] = {
        {"C:\\100%\\SETUP.EXE", "C:\\100%%\\SETUP.EXE"},
        {"C:\\%TEMP%\\SETUP.EXE", "C:\\%%TEMP%%\\SETUP.EXE"},
        {"C:\\A&B\\SETUP.EXE", "C:\\A&B\\SETUP.EXE"}, // safe inside the quotes
    };
    for (const auto& c : cases) {
        std::string text = UnsetupBatchText(c.path, "C:\\F", "C:\\");
        EXPECT_NE(text.find(std::string("del \"") + c.inBatch + "\"\r\nif exist \"" + c.inBatch + "\" goto Repeat\r\n"),
                  std::string::npos)
            << c.path << "\n" << text;
    }
    EXPECT_NE(UnsetupBatchText("C:\\P\\S.EXE", "C:\\50%", "C:\\%x").find("rmdir \"C:\\50%%\"\r\nrmdir \"C:\\%%x\"\r\n"),
              std::string::npos);
}
