#include "base/SetupLog.h"

#include "TestFiles.h"

#include <windows.h>

#include <gtest/gtest.h>

TEST(SetupLogTest, TextRuleIndentsNonEmptyLinesAndStoresCrLf)
{
    ScratchFolder dir;
    SetupLog log;
    ASSERT_TRUE(log.Open(dir.File("a.log").c_str(), false));
    log.Indent(SetupLog::Direction::In);
    log.Write("a\n\nb");
    log.Write(" more").EndLine();
    log.Indent(SetupLog::Direction::Out);
    log.Write("Found ").WriteInt(-3).Write(" Component(s)").EndLine();
    log.WriteChar('x').WriteUnsigned(4294967295u).EndLine();
    log.Close();
    EXPECT_EQ(ReadFileBytes(dir.File("a.log")), "  a\r\n\r\n  b more\r\nFound -3 Component(s)\r\nx4294967295\r\n");
}

TEST(SetupLogTest, IndentationIsBounded)
{
    SetupLog log;
    log.Indent(SetupLog::Direction::Out);
    EXPECT_EQ(log.Indentation(), 0);
    for (int i = 0; i < 130; ++i)
        log.Indent(SetupLog::Direction::In);
    EXPECT_EQ(log.Indentation(), 259);
}

TEST(SetupLogTest, IndentGuardUndoesOnEveryWayOut)
{
    SetupLog log;
    try {
        LogIndent indent(log);
        EXPECT_EQ(log.Indentation(), 2);
        throw 1;
    } catch (int) {
    }
    EXPECT_EQ(log.Indentation(), 0);
}

TEST(SetupLogTest, PrintfCutsAt1023Characters)
{
    ScratchFolder dir;
    SetupLog log;
    ASSERT_TRUE(log.Open(dir.File("p.log").c_str(), false));
    std::string longText(2000, 'z');
    log.Printf("%s", longText.c_str());
    log.Close();
    EXPECT_EQ(ReadFileBytes(dir.File("p.log")), std::string(1023, 'z'));
}

TEST(SetupLogTest, TimeStampGoesStraightToTheLine)
{
    ScratchFolder dir;
    SetupLog log;
    ASSERT_TRUE(log.Open(dir.File("t.log").c_str(), false));
    log.Indent(SetupLog::Direction::In);
    log.Write("Beginning installation at ").TimeStamp().EndLine();
    log.Close();
    std::string text = ReadFileBytes(dir.File("t.log"));
    ASSERT_EQ(text.substr(0, 29), "  Beginning installation at (");
    // "(hh:mm dd/mm/yyyy)" then the line end
    EXPECT_EQ(text.size(), 29u + 17u + 2u) << text;
    EXPECT_EQ(text.substr(text.size() - 3), ")\r\n");
}

TEST(SetupLogTest, WritingWithoutFileDoesNothing)
{
    SetupLog log;
    log.Write("nothing").EndLine();
    EXPECT_FALSE(log.IsOpen());
    EXPECT_FALSE(log.MoveTo("C:\\nowhere.log", true));
}

TEST(SetupLogTest, MoveToAppendsToAnExistingFileAndReopensThere)
{
    ScratchFolder dir;
    dir.WriteBytes("Setup.log", "previous run\r\n");
    SetupLog log;
    ASSERT_TRUE(log.Open(dir.File("tmp.log").c_str(), true));
    log.Write("this run").EndLine();
    ASSERT_TRUE(log.MoveTo(dir.File("Setup.log").c_str(), true));
    EXPECT_EQ(log.FileName(), dir.File("Setup.log"));
    log.Write("after move").EndLine();
    log.Close();
    EXPECT_EQ(ReadFileBytes(dir.File("Setup.log")), "previous run\r\nthis run\r\nafter move\r\n");
    EXPECT_EQ(ReadFileBytes(dir.File("tmp.log")), "this run\r\n"); // the old file stays
}

TEST(SetupLogTest, MoveToNewFileCopiesAndWithoutReopenCloses)
{
    ScratchFolder dir;
    SetupLog log;
    ASSERT_TRUE(log.Open(dir.File("tmp.log").c_str(), true));
    log.Write("text").EndLine();
    ASSERT_TRUE(log.MoveTo(dir.File("new.log").c_str(), false));
    EXPECT_FALSE(log.IsOpen());
    EXPECT_EQ(ReadFileBytes(dir.File("new.log")), "text\r\n");
}

TEST(SetupLogTest, MoveToTheCurrentNameWithoutReopenCloses)
{
    ScratchFolder dir;
    SetupLog log;
    ASSERT_TRUE(log.Open(dir.File("same.log").c_str(), true));
    std::string upper = dir.File("SAME.LOG");
    EXPECT_TRUE(log.MoveTo(upper.c_str(), false));
    EXPECT_FALSE(log.IsOpen());
}

TEST(SetupLogTest, FailedCopyReopensTheOldFile)
{
    ScratchFolder dir;
    SetupLog log;
    ASSERT_TRUE(log.Open(dir.File("old.log").c_str(), true));
    log.Write("one").EndLine();
    // The target's folder does not exist, so the copy fails.
    EXPECT_FALSE(log.MoveTo(dir.File("missing\\x.log").c_str(), true));
    EXPECT_EQ(log.FileName(), dir.File("old.log"));
    log.Write("two").EndLine();
    log.Close();
    EXPECT_EQ(ReadFileBytes(dir.File("old.log")), "one\r\ntwo\r\n");
}

TEST(SetupLogTest, AppendOrCopyOfAMissingFileFailsWithFileNotFound)
{
    ScratchFolder dir;
    EXPECT_FALSE(AppendOrCopyFile(dir.File("gone.log").c_str(), dir.File("to.log").c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST(SetupLogTest, AppendOfALargeFileKeepsEveryByte)
{
    ScratchFolder dir;
    std::string big;
    for (int i = 0; i < 200000; ++i)
        big += static_cast<char>('a' + i % 26);
    dir.WriteBytes("big.log", big);
    dir.WriteBytes("to.log", "head");
    ASSERT_TRUE(AppendOrCopyFile(dir.File("big.log").c_str(), dir.File("to.log").c_str()));
    EXPECT_EQ(ReadFileBytes(dir.File("to.log")), "head" + big);
}
