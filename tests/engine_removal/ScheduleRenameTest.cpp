#include "RemovalFixtures.h"

#include "base/Handles.h"
#include "engine/Installer.h"
#include "engine/Removal.h"

#include <gtest/gtest.h>

namespace {
const char kSessionManager[] = "SYSTEM\\CurrentControlSet\\Control\\Session Manager";

// The pending operations as (source, target) pairs, as the delayed move records them.
std::vector<std::pair<std::string, std::string>> PendingRenames()
{
    std::vector<std::pair<std::string, std::string>> pairs;
    UniqueRegKey key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSessionManager, 0, KEY_READ, key.put()) != ERROR_SUCCESS)
        return pairs;
    DWORD type = 0, size = 0;
    if (RegQueryValueExA(key.get(), "PendingFileRenameOperations", nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
        return pairs;
    std::vector<char> data(size + 2, 0);
    RegQueryValueExA(key.get(), "PendingFileRenameOperations", nullptr, &type, reinterpret_cast<BYTE*>(data.data()),
                     &size);
    std::vector<std::string> strings;
    for (size_t i = 0; i < size;) {
        std::string s = data.data() + i;
        strings.push_back(s);
        i += s.size() + 1;
    }
    for (size_t i = 0; i + 1 < strings.size(); i += 2)
        pairs.emplace_back(strings[i], strings[i + 1]);
    return pairs;
}

bool HasPending(const std::string& source, const std::string& target)
{
    for (auto& p : PendingRenames())
        if (lstrcmpiA(p.first.c_str(), source.c_str()) == 0 && lstrcmpiA(p.second.c_str(), target.c_str()) == 0)
            return true;
    return false;
}

// Wine's restart: carries out the pending operations.
int SimulateRestart()
{
    char system[MAX_PATH] = "";
    GetSystemDirectoryA(system, MAX_PATH);
    return RunProgram(std::string("\"") + system + "\\wineboot.exe\" -r", "", 60000);
}
} // namespace

TEST(WinInitFileTest, CreatesTheFileAndKeepsNewestFirst)
{
    Scratch dir;
    std::string ini = dir.File("WinInit.Ini");
    std::string first = dir.Write("Long File Name.dll", "1");
    std::string second = dir.Write("another long name.txt", "2");
    std::string shortFirst = ShortPathOf(first), shortSecond = ShortPathOf(second);
    ASSERT_NE(shortFirst, first); // short names exist, so the lines hold the 8.3 forms
    ASSERT_EQ(shortFirst.find(' '), std::string::npos);

    ASSERT_TRUE(ScheduleWinInitRename(ini, first, nullptr));
    EXPECT_EQ(ReadBytes(ini), "[Rename]\r\nNUL=" + shortFirst + "\r\n");
    ASSERT_TRUE(ScheduleWinInitRename(ini, second, "C:\\NEW.TXT"));
    // The mapping's spare room is cut off again: the file is exactly the text.
    EXPECT_EQ(ReadBytes(ini), "[Rename]\r\nC:\\NEW.TXT=" + shortSecond + "\r\nNUL=" + shortFirst + "\r\n");
}

TEST(WinInitFileTest, KeepsOtherSectionsAroundTheInsertion)
{
    Scratch dir;
    std::string ini = dir.Write("WinInit.Ini", "[Settings]\r\nA=1\r\n[Rename]\r\nNUL=C:\\OLD.TXT\r\n[Tail]\r\nB=2\r\n");
    ASSERT_TRUE(AddWinInitRename(ini, "NUL=C:\\NEW.TXT\r\n"));
    EXPECT_EQ(ReadBytes(ini), "[Settings]\r\nA=1\r\n[Rename]\r\nNUL=C:\\NEW.TXT\r\nNUL=C:\\OLD.TXT\r\n[Tail]\r\nB=2\r\n");

    std::string other = dir.Write("other.ini", "[boot]\r\nshell=Explorer.exe\r\n");
    ASSERT_TRUE(AddWinInitRename(other, "NUL=C:\\X\r\n"));
    EXPECT_EQ(ReadBytes(other), "[boot]\r\nshell=Explorer.exe\r\n[Rename]\r\nNUL=C:\\X\r\n");
}

TEST(WinInitFileTest, FailsOnAFileInUse)
{
    Scratch dir;
    const std::string text = "[Rename]\r\nNUL=C:\\OLD.TXT\r\n";
    std::string ini = dir.Write("WinInit.Ini", text);
    {
        UniqueFile held(CreateFileA(ini.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(held);
        EXPECT_FALSE(AddWinInitRename(ini, "NUL=C:\\NEW.TXT\r\n"));
    }
    EXPECT_EQ(ReadBytes(ini), text);
    EXPECT_FALSE(AddWinInitRename(dir.File("no such folder\\WinInit.Ini"), "NUL=C:\\NEW.TXT\r\n"));
}

TEST(ScheduleRenameTest, DelayedMovesAreRecordedAndDoneAtRestart)
{
    Scratch dir;
    std::string doomed = dir.Write("doomed.txt", "old");
    std::string fresh = dir.Write("fresh.dll", "new");
    std::string target = dir.Write("target.dll", "in use");

    ASSERT_TRUE(ScheduleRename(doomed, nullptr));
    ASSERT_TRUE(ScheduleRename(fresh, target.c_str()));
    EXPECT_TRUE(HasPending("\\??\\" + doomed, ""));
    EXPECT_TRUE(HasPending("\\??\\" + fresh, "!\\??\\" + target)); // "!" is the replace flag
    // Nothing moves before the restart.
    EXPECT_TRUE(Exists(doomed));
    EXPECT_EQ(ReadBytes(target), "in use");

    ASSERT_EQ(SimulateRestart(), 0);
    EXPECT_FALSE(Exists(doomed));
    EXPECT_FALSE(Exists(fresh));
    EXPECT_EQ(ReadBytes(target), "new");
}
