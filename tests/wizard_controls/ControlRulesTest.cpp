// The rules the drive list shows its figures by, the drives it leaves out or stops asking, the
// component tree's pictures and the folder tree's listing.
#include "wizard/ComponentTreeRules.h"
#include "wizard/DriveSpaceRules.h"
#include "wizard/FolderListing.h"

#include "TestFiles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Sizes are cut off, not rounded: 1023 bytes are "0 kB". Exactly 1048576 bytes still read "1024
// kB", and one byte more switches to "1 MB". The last case, the largest 64-bit value, fails if the
// size is taken as signed anywhere.
TEST(DriveSpaceRulesTest, FreeSpaceInKilobytesUpToOneMegabyteThenInMegabytes)
{
    struct {
        ULONGLONG bytes;
        const char* text;
    } const cases[] = {
        {0, "0 kB"},
        {1023, "0 kB"},
        {1024, "1 kB"},
        {1048575, "1023 kB"},
        {1048576, "1024 kB"},
        {1048577, "1 MB"},
        {2097151, "1 MB"},
        {2097152, "2 MB"},
        {5000000000ULL, "4768 MB"},
        {0xFFFFFFFFFFFFFFFFULL, "17592186044415 MB"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FreeSpaceText(c.bytes), c.text) << c.bytes;
}

// The limit differs from the one for free space: here the whole kilobytes decide. One byte less
// than 1025 kB is still "1024 kB", and 1025 kB becomes "1 MB". Zero stands without a unit, while 1
// byte gives "0 kB". Negative sizes are cut towards zero, so -1 also reads "0 kB" and not "-0 kB"
// or "-1 kB".
TEST(DriveSpaceRulesTest, SignedSizesInKilobytesBelow1025OfThemThenInMegabytes)
{
    struct {
        LONGLONG bytes;
        const char* text;
    } const cases[] = {
        {0, "0"},
        {1, "0 kB"},
        {-1, "0 kB"},
        {1023, "0 kB"},
        {1024, "1 kB"},
        {1024LL * 1024, "1024 kB"},
        {1025LL * 1024 - 1, "1024 kB"},
        {1025LL * 1024, "1 MB"},
        {-1024LL * 1024, "-1024 kB"},
        {-1025LL * 1024, "-1 MB"},
        {3LL * 1024 * 1024 + 5, "3 MB"},
        {-7LL * 1024 * 1024, "-7 MB"},
        {5000LL * 1024 * 1024 * 1024, "5120000 MB"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SignedSizeText(c.bytes), c.text) << c.bytes;
}

// An empty volume name must leave no empty brackets behind the root.
TEST(DriveSpaceRulesTest, LabelWithTheVolumeNameOnlyWhenItHasOne)
{
    EXPECT_EQ(DriveLabel("C:\\", "System"), "C:\\ [ System ]");
    EXPECT_EQ(DriveLabel("D:\\", "Диск Д"), "D:\\ [ Диск Д ]");
    EXPECT_EQ(DriveLabel("E:\\", ""), "E:\\");
}

// Bit 0 is A: and bit 1 is B:, as in GetLogicalDrives. The mask 0x7 loses these two and keeps 0x4,
// which is C:; 0x2000004 holds C: and Z: and passes unchanged.
TEST(DriveSpaceRulesTest, FloppiesOnlyWhenWanted)
{
    struct {
        DWORD drives;
        bool floppies;
        DWORD listed;
    } const cases[] = {
        {0x7, false, 0x4}, {0x7, true, 0x7},
        {0x3, false, 0},   {0x2000004, false, 0x2000004},
        {0, true, 0},      {0xFFFFFFFF, false, 0xFFFFFFFC},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ListedDriveMask(c.drives, c.floppies), c.listed) << std::hex << c.drives << " " << c.floppies;
}

// The difference is free minus required, and equality still fits. A negative requirement means
// that the selection frees space, so it holds even on a full drive: 0 - (-4096) = 4096.
TEST(DriveSpaceRulesTest, EnoughSpaceAndTheDifference)
{
    struct {
        ULONGLONG free;
        LONGLONG required;
        bool holds;
        LONGLONG difference;
    } const cases[] = {
        {100, 100, true, 0},
        {100, 101, false, -1},
        {0, 0, true, 0},
        {0, 1, false, -1},
        {0, -4096, true, 4096},                 // the selection frees space there
        {5000000000ULL, 4999999999LL, true, 1}, // beyond 32 bits
        {4294967296ULL, 4294967297LL, false, -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HoldsRequiredSpace(c.free, c.required), c.holds) << c.free << " " << c.required;
        EXPECT_EQ(SpaceDifference(c.free, c.required), c.difference) << c.free << " " << c.required;
    }
    // Taken as signed, this free size would be -1 and seem too small. The comparison has to treat
    // the two operands by their own signedness.
    EXPECT_TRUE(HoldsRequiredSpace(0xFFFFFFFFFFFFFFFFULL, 0x7FFFFFFFFFFFFFFFLL));
}

TEST(UnreadableDrivesTest, ForgottenOnlyAfterMoreThanAMinuteSinceTheLastReset)
{
    UnreadableDrives drives;
    drives.ForgetIfStale(500000); // the first use starts the clock
    drives.Add(3);
    drives.Add(25);
    EXPECT_TRUE(drives.Contains(3));
    EXPECT_TRUE(drives.Contains(25));
    EXPECT_FALSE(drives.Contains(2));
    // The age must exceed 60000 ms, so at exactly that age both drives are still remembered.
    drives.ForgetIfStale(500000 + 60000); // exactly a minute: kept
    EXPECT_EQ(drives.Mask(), (DWORD(1) << 3) | (DWORD(1) << 25));
    drives.Add(4);
    // One millisecond later everything goes, drive 4 included, although it was added only just
    // before. The age belongs to the whole set and not to each drive.
    drives.ForgetIfStale(500000 + 60001);
    EXPECT_EQ(drives.Mask(), 0u);
    // The clock restarted at the reset.
    drives.Add(7);
    // The clock now runs from 560001, the time of the reset. At 620000 the age is 59999, so drive
    // 7 stays; counted from the first use it would long have been stale.
    drives.ForgetIfStale(560001 + 59999);
    EXPECT_TRUE(drives.Contains(7));
    drives.ForgetIfStale(560001 + 60001);
    EXPECT_FALSE(drives.Contains(7));
}

TEST(UnreadableDrivesTest, TheFirstUseStartsTheClockAndTheTickCountMayWrap)
{
    UnreadableDrives drives;
    // If the clock started at zero, this first tick count would look like a great age, and drives
    // added now would be forgotten on the next call.
    drives.ForgetIfStale(0xFFFFF000); // long after boot: the set is fresh, not already stale
    drives.Add(5);
    drives.ForgetIfStale(0xFFFFF000 + 1000);
    EXPECT_TRUE(drives.Contains(5));
    // Across the wrap of the tick count: 30 s later is still within the minute.
    drives.ForgetIfStale(0xFFFFF000u + 30000u);
    // The sum has wrapped round to 25904, far below the start. The unsigned difference of the two
    // counts is still 30000, which keeps the drive.
    EXPECT_TRUE(drives.Contains(5));
    drives.ForgetIfStale(0xFFFFF000u + 70000u);
    // The count is 65904 by now, and the unsigned difference of 70000 is over the minute.
    EXPECT_FALSE(drives.Contains(5));
    // Letters beyond the mask are neither kept nor found.
    drives.Add(32);
    // Both numbers lie outside the 32 bits of the mask. Shifting by them is undefined in C++, so
    // they have to be turned away before the shift.
    drives.Add(-1);
    EXPECT_EQ(drives.Mask(), 0u);
    EXPECT_FALSE(drives.Contains(32));
}

// Outside maintenance the installed flag has no influence. In maintenance a component whose two
// flags agree stays as it is and gets a "kept" picture, while flags that differ give the plain
// pictures for installing or removing.
TEST(ComponentPictureTest, ByTheSelectionAloneOutsideMaintenanceByBothBitsInIt)
{
    struct {
        bool selected, installed, maintenance;
        int picture;
    } const cases[] = {
        {true, false, false, kPictureChecked},   {false, false, false, kPictureUnchecked},
        {true, true, false, kPictureChecked},    {false, true, false, kPictureUnchecked},
        {true, false, true, kPictureChecked},    {false, true, true, kPictureUnchecked},
        {true, true, true, kPictureCheckedKept}, {false, false, true, kPictureUncheckedKept},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ComponentPictureOf(c.selected, c.installed, c.maintenance), c.picture)
            << c.selected << c.installed << c.maintenance;
    // The values are fixed because they serve as positions in the image list: the control tests
    // read the same numbers back from the tree's items.
    EXPECT_EQ(kPictureChecked, 0);
    EXPECT_EQ(kPictureUnchecked, 1);
    EXPECT_EQ(kPictureCheckedKept, 2);
    EXPECT_EQ(kPictureUncheckedKept, 3);
}

FolderEntry Folder(const char* name) { return {name, FILE_ATTRIBUTE_DIRECTORY}; }
// Without attributes given, the entry is an ordinary visible file.
FolderEntry File(const char* name, DWORD attributes = FILE_ATTRIBUTE_ARCHIVE) { return {name, attributes}; }

// The entries "." and ".." must not appear as folders. "Alpha" precedes "beta" although it was
// found later, and "BETA2" follows "beta" in spite of its capitals. Hidden files are listed too.
TEST(FolderListingTest, FoldersThenFilesEachSortedWithoutRegardToCase)
{
    const std::vector<FolderEntry> entries = {
        Folder("."),      Folder(".."),
        File("zeta.txt"), Folder("beta"),
        Folder("Alpha"),  File("Readme.txt"),
        Folder("gamma"),  File("alpha.ini"),
        Folder("BETA2"),  File("hidden.sys", FILE_ATTRIBUTE_HIDDEN),
    };
    FolderListing folders = ListingOf(entries, false);
    EXPECT_EQ(folders.folders, (std::vector<std::string>{"Alpha", "beta", "BETA2", "gamma"}));
    EXPECT_TRUE(folders.files.empty());
    FolderListing all = ListingOf(entries, true);
    EXPECT_EQ(all.folders, folders.folders);
    EXPECT_EQ(all.files, (std::vector<std::string>{"alpha.ini", "hidden.sys", "Readme.txt", "zeta.txt"}));
}

// The sort has to be stable: "Tools", "TOOLS" and "tools" compare as equal and stay in the order
// they came in, behind "a" and "b".
TEST(FolderListingTest, NamesEqualButForCaseKeepTheirOrder)
{
    std::vector<std::string> names = {"b", "Tools", "a", "TOOLS", "tools"};
    SortNamesWithoutCase(names);
    EXPECT_EQ(names, (std::vector<std::string>{"a", "b", "Tools", "TOOLS", "tools"}));
    // Names come from the system in the ANSI code page.
    std::vector<std::string> russian = {Utf8ToAnsi("Яблоко"), Utf8ToAnsi("архив"), Utf8ToAnsi("Базы")};
    // Comparing bytes wouldn't do: in the Cyrillic ANSI code page the capitals come before the
    // small letters, which would put "архив" last instead of first.
    SortNamesWithoutCase(russian);
    EXPECT_EQ(russian, (std::vector<std::string>{Utf8ToAnsi("архив"), Utf8ToAnsi("Базы"), Utf8ToAnsi("Яблоко")}));
}

// This decides whether an item can be expanded. Files count only if they are shown and not hidden,
// but a hidden folder does count. "." and ".." are no content, or every empty folder would seem to
// have some.
TEST(FolderListingTest, ContentIsASubfolderOrWithFilesAFileThatIsNotHidden)
{
    struct {
        std::vector<FolderEntry> entries;
        bool showFiles;
        bool content;
    } const cases[] = {
        {{}, false, false},
        {{Folder("."), Folder("..")}, true, false},
        {{Folder("."), Folder(".."), Folder("sub")}, false, true},
        {{File("a.txt")}, false, false},
        {{File("a.txt")}, true, true},
        {{File("h.txt", FILE_ATTRIBUTE_HIDDEN)}, true, false},
        {{File("h.txt", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM), File("b.txt")}, true, true},
        {{{"hiddendir", FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN}}, false, true},
    };
    int index = 0;
    for (const auto& c : cases)
        EXPECT_EQ(HasContent(c.entries, c.showFiles), c.content) << "case " << index++;
}

TEST(FolderListingTest, PathsOfItems)
{
    EXPECT_EQ(WithTrailingBackslash("C:\\Menu"), "C:\\Menu\\");
    EXPECT_EQ(WithTrailingBackslash("C:\\Menu\\"), "C:\\Menu\\");
    // An empty path stays empty. A backslash alone would mean the root of the current drive.
    EXPECT_EQ(WithTrailingBackslash(""), "");
    EXPECT_EQ(JoinItemTexts({"Tools", "Utilities"}), "Tools\\Utilities");
    EXPECT_EQ(JoinItemTexts({}), "");
    // No second backslash is put after a text that already ends in one, as drive roots do.
    EXPECT_EQ(JoinItemTexts({"C:\\", "Windows"}), "C:\\Windows");
    // The root not shown: the texts lie below it.
    EXPECT_EQ(ItemFolderPath("C:\\Menu\\", false, {"Tools", "Utilities"}), "C:\\Menu\\Tools\\Utilities");
    EXPECT_EQ(ItemFolderPath("C:\\Menu", false, {"Tools"}), "C:\\Menu\\Tools");
    // The root shown: its item's text is the full path already.
    EXPECT_EQ(ItemFolderPath("C:\\Menu\\", true, {"C:\\Menu\\", "Tools"}), "C:\\Menu\\Tools");
    // Every drive: the top texts are the drives' roots.
    EXPECT_EQ(ItemFolderPath("", false, {"D:\\", "Data"}), "D:\\Data");
}

} // namespace
