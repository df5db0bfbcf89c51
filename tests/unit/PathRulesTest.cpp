// The one spelling of folder paths, the folders a component may name and the destinations no run may use.
#include "engine/Installer.h"

#include "TestFiles.h"

#include <windows.h>

#include <gtest/gtest.h>

namespace {
std::string CurrentFolder()
{
    char folder[MAX_PATH] = "";
    GetCurrentDirectoryA(MAX_PATH, folder);
    return folder;
}

std::string ShortForm(const std::string& path)
{
    char shortPath[MAX_PATH] = "";
    DWORD n = GetShortPathNameA(path.c_str(), shortPath, MAX_PATH);
    return n > 0 && n < MAX_PATH ? std::string(shortPath, n) : std::string();
}

std::string SystemFolder(UINT(WINAPI* ask)(LPSTR, UINT))
{
    char folder[MAX_PATH] = "";
    UINT n = ask(folder, MAX_PATH);
    return std::string(folder, n);
}

std::string ProgramFilesDir()
{
    char value[MAX_PATH] = "";
    DWORD size = sizeof value;
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion", 0, KEY_READ, &key))
        return std::string();
    RegQueryValueExA(key, "ProgramFilesDir", nullptr, nullptr, reinterpret_cast<BYTE*>(value), &size);
    RegCloseKey(key);
    return value;
}

std::string Environment(const char* name)
{
    char value[MAX_PATH] = "";
    DWORD n = GetEnvironmentVariableA(name, value, MAX_PATH);
    return n < MAX_PATH ? std::string(value, n) : std::string();
}
} // namespace

TEST(FolderEscapeTest, Table)
{
    struct Case {
        const char* folder;
        FolderEscape escape;
    } cases[] = {
        {"", FolderEscape::kNone},
        {"Client", FolderEscape::kNone},
        {"\\Client", FolderEscape::kNone}, // the join's own separator
        {"/Client", FolderEscape::kNone},
        {"Client\\Sub\\", FolderEscape::kNone},
        {"a\\..\\b", FolderEscape::kNone},
        {"a/b/../../c", FolderEscape::kNone},
        {".\\a", FolderEscape::kNone},
        {"a..b\\.x", FolderEscape::kNone},
        {"..", FolderEscape::kClimbs},
        {"..\\x", FolderEscape::kClimbs},
        {"\\..\\x", FolderEscape::kClimbs},
        {"a\\..\\..\\b", FolderEscape::kClimbs},
        {"..\\..\\..\\..\\users\\Public\\Documents", FolderEscape::kClimbs},
        {"a/../../b", FolderEscape::kClimbs},
        {"...", FolderEscape::kClimbs},
        {".. \\x", FolderEscape::kClimbs},
        {"C:\\Users", FolderEscape::kAbsolute},
        {"C:", FolderEscape::kAbsolute},
        {"c:x", FolderEscape::kAbsolute},
        {"Client:stream", FolderEscape::kAbsolute},
        {"\\\\server\\share", FolderEscape::kAbsolute},
        {"//server/share", FolderEscape::kAbsolute},
        {"\\/x", FolderEscape::kAbsolute},
    };
    for (const Case& c : cases)
        EXPECT_EQ(static_cast<int>(FolderEscapeOf(c.folder)), static_cast<int>(c.escape)) << c.folder;
}

TEST(NormalizeFolderPathTest, Spellings)
{
    std::string here = CurrentFolder();
    struct Case {
        std::string path;
        std::string normal;
    } cases[] = {
        {"", ""},
        {"C:\\a\\b\\..\\c\\", "C:\\a\\c"},
        {"C:\\a\\.\\b", "C:\\a\\b"},
        {"C:\\a/b//c/", "C:\\a\\b\\c"},
        {"C:\\a\\b.", "C:\\a\\b"},
        {"C:\\a\\b \\", "C:\\a\\b"},
        {"C:\\Program Files\\Morvalen\\..\\..\\Target", "C:\\Target"},
        {"C:\\", "C:\\"},
        {"C:", "C:\\"},
        {"C:\\..\\..", "C:\\"},
        {"\\\\server\\share\\", "\\\\server\\share"},
        {"\\\\server\\share\\a\\..", "\\\\server\\share"},
        {"relative\\x", here + "\\relative\\x"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NormalizeFolderPath(c.path), c.normal) << c.path;
}

TEST(NormalizeFolderPathTest, ShortNamesOfExistingFoldersBecomeLong)
{
    ScratchFolder dir;
    std::string folder = dir.Path() + "\\A folder with a long name";
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
    std::string shortForm = ShortForm(folder);
    ASSERT_FALSE(shortForm.empty());
    ASSERT_NE(shortForm, folder) << "the system gave no short name";
    EXPECT_EQ(NormalizeFolderPath(shortForm), NormalizeFolderPath(folder));
    EXPECT_EQ(NormalizeFolderPath(shortForm + "\\"), NormalizeFolderPath(folder));
    // A folder still to be made keeps its own last levels and gets the long form of the rest.
    EXPECT_EQ(NormalizeFolderPath(shortForm + "\\New\\Deeper"), NormalizeFolderPath(folder) + "\\New\\Deeper");
}

TEST(NormalizeFolderPathTest, SameFolderWhateverTheSpelling)
{
    ScratchFolder dir;
    std::string folder = dir.Path() + "\\Product Folder";
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
    std::string upper = folder;
    CharUpperBuffA(&upper[0], static_cast<DWORD>(upper.size()));
    EXPECT_TRUE(IsSameFolder(folder, upper));
    EXPECT_TRUE(IsSameFolder(folder, folder + "\\"));
    EXPECT_TRUE(IsSameFolder(folder, folder + "\\x\\.."));
    EXPECT_TRUE(IsSameFolder(folder, ShortForm(folder)));
    EXPECT_FALSE(IsSameFolder(folder, dir.Path()));
    EXPECT_FALSE(IsSameFolder(folder, folder + "2"));
    EXPECT_FALSE(IsSameFolder("", ""));
}

TEST(UnsafeDestinationTest, RootsSystemFoldersAndNothingAreRefused)
{
    std::string windows = SystemFolder(GetWindowsDirectoryA);
    std::string system = SystemFolder(GetSystemDirectoryA);
    std::string programFiles = ProgramFilesDir();
    ASSERT_FALSE(programFiles.empty());
    struct Case {
        std::string destination;
        const char* why;
    } cases[] = {
        {"", "no destination is set"},
        {"  ", "no destination is set"},
        {"C:\\", "it is the root of a drive"},
        {"c:", "it is the root of a drive"},
        {"C:\\Windows\\..", "it is the root of a drive"},
        {"\\", "it is the root of a drive"},
        {"\\\\server\\share", "it is the root of a network share"},
        {"\\\\server\\share\\", "it is the root of a network share"},
        {"\\\\server", "it is the root of a network share"},
        {"\\\\?\\C:\\", "it is the root of a drive"},
        {"\\\\?\\UNC\\server\\share", "it is the root of a network share"},
        {"\\\\.\\PhysicalDrive0", "it is a device path"},
        {windows, "it is the Windows folder"},
        {windows + "\\System32\\..\\", "it is the Windows folder"},
        {system, "it is the system folder"},
        {programFiles, "it is a Program Files folder"},
        {ShortForm(programFiles), "it is a Program Files folder"},
        {Environment("CommonProgramFiles"), "it is a Program Files folder"},
        {Environment("USERPROFILE"), "it is a user profiles folder"},
        {Environment("PUBLIC"), "it is a user profiles folder"},
        {NormalizeFolderPath(Environment("USERPROFILE") + "\\.."), "it is a user profiles folder"},
    };
    for (const Case& c : cases) {
        if (c.destination.empty() && c.why != std::string("no destination is set"))
            continue; // this system has no such folder
        EXPECT_EQ(UnsafeDestinationReason(c.destination), c.why) << c.destination;
    }
    std::string upper = windows;
    CharUpperBuffA(&upper[0], static_cast<DWORD>(upper.size()));
    EXPECT_EQ(UnsafeDestinationReason(upper), "it is the Windows folder");
}

TEST(UnsafeDestinationTest, ProductFoldersMayBeUsed)
{
    ScratchFolder dir;
    std::string programFiles = ProgramFilesDir();
    for (const std::string& destination :
         {programFiles + "\\Gate", SystemFolder(GetWindowsDirectoryA) + "\\Gate", dir.Path(), dir.Path() + "\\New",
          std::string("C:\\Gate"), std::string("\\\\server\\share\\Gate"), Environment("USERPROFILE") + "\\Gate"})
        EXPECT_EQ(UnsafeDestinationReason(destination), "") << destination;
}
