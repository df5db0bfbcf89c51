// The rules behind the destination, setup type, components, shortcuts and maintenance pages:
// the default folder, the length limit and its message, where each page leads and what it starts
// with, and the shortcuts' folder.
#include "components/Component.h"
#include "resources/resource.h"
#include "script/SilentInstructions.h"
#include "wizard/DestinationPathRule.h"
#include "wizard/PageChoices.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The product name stands in only when the subdirectory is empty, and with both empty the programs
// folder comes back with no separator added. The parts are joined without doubling a separator:
// "C:\Program Files\" and "\Gate" share one backslash, and a "/" ending the programs folder counts
// as a separator too. Further backslashes are kept, so "\\Gate" below "C:\PF" still shows two. An
// empty programs folder adds no leading backslash.
TEST(DestinationPathRuleTest, TheDefaultFolderIsTheProgramsFolderAndTheProductsOwn)
{
    struct {
        const char* programFiles;
        const char* subDirectory;
        const char* product;
        const char* path;
    } const cases[] = {
        {"C:\\Program Files", "Morvalen\\Gate", "Gate", "C:\\Program Files\\Morvalen\\Gate"},
        {"C:\\Program Files\\", "\\Gate", "Gate", "C:\\Program Files\\Gate"},
        {"C:\\Program Files/", "Gate", "Other", "C:\\Program Files/Gate"},
        {"C:\\Program Files", "", "Шлюз", "C:\\Program Files\\Шлюз"},
        {"C:\\Program Files", "", "", "C:\\Program Files"},
        {"", "Gate", "Other", "Gate"},
        {"C:\\PF", "\\\\Gate", "", "C:\\PF\\\\Gate"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DefaultDestinationPath(c.programFiles, c.subDirectory, c.product), c.path)
            << c.programFiles << " + " << c.subDirectory << " / " << c.product;
}

// The measure adds up the separators and the counted length of each part. "C:\Program Files\Acme"
// gives 3 for "C:\", 12 for the long part, 1 for the separator and 4 for "Acme", 20 in all. The
// non-ASCII rule concerns the name before the dot: "C:\ab." with one cp1251 byte as extension is 3
// + 2 + 1 + 1 = 7.
TEST(DestinationPathRuleTest, TheShortFormMeasure)
{
    struct {
        const char* path;
        size_t length;
    } const cases[] = {
        // 8.3 names of ASCII characters count as they are
        {"C:\\PROGRA~1\\ACME\\APP.EXE", 24},
        {"C:\\a.b.c", 8},
        {"C:\\abcdefgh.txt", 15},
        // a part of 12 or more counts 12
        {"C:\\Program Files\\Acme", 20},
        {"C:\\abcdefghijkl", 15},
        // a name over 8 or an extension over 3 makes a part count 12
        {"C:\\abcdefghi", 15},
        {"C:\\abcdefghi.t", 15},
        {"C:\\name.text", 15},
        // a name outside 7-bit ASCII counts 8 (cp1251 bytes)
        {"C:\\\xCF\xF0\xEE", 11},
        {"C:\\\xCF\xF0.txt", 15},
        {"C:\\ab.\xF2", 7},
        // the device prefix is not counted; every separator is
        {"\\\\?\\C:\\A", 4},
        {"C:\\", 3},
        {"\\\\server\\share", 14},
        {"", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ShortFormLength(c.path), c.length) << c.path;
}

TEST(DestinationPathRuleTest, TheLimitMeasuresTheTextOrItsShortForm)
{
    const std::string path = "C:\\Program Files\\Acme1"; // 22 characters, 21 in short form
    // A maximum of zero or less switches the limit off. Otherwise the limit is inclusive: 22
    // accepts the plain text and 21 refuses it, while 21 accepts the short form and 20 refuses it.
    struct {
        int maximum;
        bool shortNames;
        bool within;
    } const cases[] = {
        {0, false, true},   {0, true, true},  {-5, false, true}, {22, false, true},
        {21, false, false}, {21, true, true}, {20, true, false}, {1, false, false},
    };
    for (const auto& c : cases) {
        DestinationLimit limit;
        limit.nMaximum = c.maximum;
        limit.bShortNames = c.shortNames;
        EXPECT_EQ(IsWithinLimit(path, limit), c.within) << c.maximum << (c.shortNames ? " short" : " plain");
    }
}

TEST(DestinationPathRuleTest, TheLimitMessage)
{
    // An empty configured text gives the built-in sentence with the maximum in it. A configured
    // text is used as written, except that a backslash followed by a small "n" becomes a line
    // break. There is no way to escape that pair, so "C:\new" breaks after "C:", and of two
    // backslashes before an "n" the first one stays.
    struct {
        int maximum;
        const char* configured;
        const char* shown;
    } const cases[] = {
        {40, "", "Can't be more than 40 symbols"},
        {7, "Слишком длинный путь\\nВыберите другой", "Слишком длинный путь\nВыберите другой"},
        {7, "\\n\\nA\\n", "\n\nA\n"},
        {7, "a\\\\n", "a\\\n"},
        {7, "C:\\new\\folder", "C:\new\\folder"},
        {7, "ends with \\", "ends with \\"},
        {7, "\\N stays", "\\N stays"},
    };
    for (const auto& c : cases) {
        DestinationLimit limit;
        limit.nMaximum = c.maximum;
        limit.strMessage = c.configured;
        EXPECT_EQ(LimitMessage(limit), c.shown) << c.configured;
    }
}

// The replacement goes character by character: a trailing separator is kept, doubled ones are not
// merged, and a leading "//" turns into the "\\" of a network path.
TEST(DestinationPathRuleTest, SlashesBecomeBackslashes)
{
    EXPECT_EQ(WithBackslashes("C:/Program Files/Acme/"), "C:\\Program Files\\Acme\\");
    EXPECT_EQ(WithBackslashes("//server/share\\x"), "\\\\server\\share\\x");
    EXPECT_EQ(WithBackslashes("C:\\Acme"), "C:\\Acme");
}

TEST(PageChoicesTest, WhereThePagesLead)
{
    EXPECT_EQ(DestinationNextPage(true), IDD_SETUP_TYPE);
    EXPECT_EQ(DestinationNextPage(false), IDD_SHELL_LINKS);
    EXPECT_EQ(ShellLinksNextPage(true), 0);
    EXPECT_EQ(ShellLinksNextPage(false), IDD_FINISH);
    // The table gives both functions every mode, including those their own page would not offer.
    // Each function answers 0 for one mode only, custom for the setup type and add/remove for
    // maintenance. Zero is not a dialog's id; in PagesRunTest the custom mode is followed by the
    // components page.
    struct {
        int mode;
        int setupTypeNext;
        int maintenanceNext;
    } const modes[] = {
        {kSetupTypical, IDD_SHELL_LINKS, IDD_FINISH},
        {kSetupMinimal, IDD_SHELL_LINKS, IDD_FINISH},
        {kSetupCustom, 0, IDD_FINISH},
        {kSetupAddRemove, IDD_SHELL_LINKS, 0},
        {kSetupReinstall, IDD_SHELL_LINKS, IDD_FINISH},
        {kSetupRemoveAll, IDD_SHELL_LINKS, IDD_FINISH},
    };
    for (const auto& m : modes) {
        EXPECT_EQ(SetupTypeNextPage(m.mode), m.setupTypeNext) << m.mode;
        EXPECT_EQ(MaintenanceNextPage(m.mode), m.maintenanceNext) << m.mode;
    }
}

TEST(PageChoicesTest, TheSetupTypeFollowsTheTypesOffered)
{
    // The allowed types are bits: 1 typical, 2 minimal, 4 custom. The page starts on the first one
    // offered in that order, so 6 gives minimal, and 0 falls to custom. A skipped page follows
    // another rule: custom only if it is the sole type, otherwise typical, so 2 starts on minimal
    // but skips as typical.
    struct {
        unsigned allowed;
        int chosen;
        int skipped;
        int skippedNext;
    } const cases[] = {
        {7, kSetupTypical, kSetupTypical, IDD_SHELL_LINKS}, {5, kSetupTypical, kSetupTypical, IDD_SHELL_LINKS},
        {1, kSetupTypical, kSetupTypical, IDD_SHELL_LINKS}, {6, kSetupMinimal, kSetupTypical, IDD_SHELL_LINKS},
        {2, kSetupMinimal, kSetupTypical, IDD_SHELL_LINKS}, {4, kSetupCustom, kSetupCustom, 0},
        {0, kSetupCustom, kSetupTypical, IDD_SHELL_LINKS},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DefaultSetupType(c.allowed), c.chosen) << c.allowed;
        EXPECT_EQ(SkippedSetupType(c.allowed), c.skipped) << c.allowed;
        EXPECT_EQ(SkippedSetupTypeNextPage(c.allowed), c.skippedNext) << c.allowed;
    }
}

TEST(PageChoicesTest, AddRemoveOnlyForAProductWithComponentsToChoose)
{
    // Both conditions are needed: at least three components and a visible one. Two visible
    // components or three hidden ones leave only removal, and the preselected mode follows what is
    // offered.
    struct {
        size_t components;
        bool visible;
        bool offered;
        int mode;
    } const cases[] = {
        {1, false, false, kSetupRemoveAll}, {2, true, false, kSetupRemoveAll}, {3, false, false, kSetupRemoveAll},
        {3, true, true, kSetupAddRemove},   {9, true, true, kSetupAddRemove},
    };
    for (const auto& c : cases) {
        const MaintenanceChoice choice = DefaultMaintenanceChoice(c.components, c.visible);
        EXPECT_EQ(choice.bAddRemoveOffered, c.offered) << c.components << " " << c.visible;
        EXPECT_EQ(choice.nSetupType, c.mode) << c.components << " " << c.visible;
    }
}

// The picked folder is a parent, not the final answer. With nothing picked the group's name stands
// alone, without a leading backslash.
TEST(PageChoicesTest, APickedFolderGetsTheGroupsOwnNameBelowIt)
{
    EXPECT_EQ(ShellLinksFolderText("Tools\\Utilities", "Acme"), "Tools\\Utilities\\Acme");
    EXPECT_EQ(ShellLinksFolderText("Tools", "Морвален Шлюз"), "Tools\\Морвален Шлюз");
    EXPECT_EQ(ShellLinksFolderText("", "Acme"), "Acme");
}

TEST(PageChoicesTest, StartMenuFolderNames)
{
    // One backslash at either end is tolerated, but an empty part between two others is not, nor a
    // text with no name in it. A ".." is refused wherever it stands, since it could lead out of
    // the Start menu. Windows drops trailing dots and spaces from names, so the folder made would
    // differ from the one recorded. The cp1251 bytes are negative where char is signed and must
    // not be taken for control characters.
    struct {
        const char* folder;
        bool valid;
    } const cases[] = {
        {"Acme", true},
        {"Tools\\Utilities\\Acme", true},
        {"\xCC\xEE\xF0\xE2\xE0\xEB\xE5\xED \xD8\xEB\xFE\xE7", true}, // cp1251
        {"\\Acme", true},
        {"Acme\\", true},
        {"Acme 2.0 (x86)", true},
        {"", false},
        {"\\", false},
        {"..\\Acme", false},
        {"Tools\\..\\..\\Acme", false},
        {"C:\\Acme", false},
        {"\\\\server\\share", false},
        {"A<B", false},
        {"A>B", false},
        {"A:B", false},
        {"A\"B", false},
        {"A/B", false},
        {"A|B", false},
        {"A?", false},
        {"A*", false},
        {"A\tB", false},
        {"Tools\\\\Acme", false},
        {"Acme.", false},
        {"Acme ", false},
        {"Tools \\Acme", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsStartMenuFolderName(c.folder), c.valid) << "\"" << c.folder << "\"";
}

} // namespace
