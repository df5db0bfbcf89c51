#include "testdriver/ButtonNames.h"
#include "testdriver/Mnemonics.h"

#include <gtest/gtest.h>

#include <windows.h>

namespace testdriver {
namespace {

TEST(Mnemonics, RemovesPrefixesAsTheUserReadsThem)
{
    struct {
        const char* raw;
        const char* shown;
    } const cases[] = {
        {"П&овтор", "Повтор"}, {"&Да", "Да"}, {"Save && Exit", "Save & Exit"}, {"&&&x", "&x"},
        {"end&", "end"},       {"", ""},       {"OK", "OK"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RemoveMnemonics(c.raw), c.shown) << c.raw;
}

TEST(ButtonNames, MapStandardIdsBothWays)
{
    struct {
        const char* name;
        int id;
    } const cases[] = {{"OK", 1},  {"Cancel", 2}, {"Abort", 3},    {"Retry", 4},    {"Ignore", 5},
                       {"Yes", 6}, {"No", 7},     {"Back", 12323}, {"Next", 12324}, {"Finish", 12325}};
    for (const auto& c : cases) {
        EXPECT_EQ(StandardButtonId(c.name), c.id) << c.name;
        EXPECT_EQ(ButtonName(c.id), c.name);
    }
    EXPECT_EQ(StandardButtonId("cANCEL"), 2);
    EXPECT_EQ(StandardButtonId("Cancel2"), std::nullopt);
    EXPECT_EQ(StandardButtonId(""), std::nullopt);
    EXPECT_EQ(StandardButtonId("next"), 12324);
    EXPECT_EQ(ButtonName(12326), "12326");
    EXPECT_EQ(ButtonName(1022), "1022");
}

TEST(ButtonNames, KnowsTheKeysAScriptMayPress)
{
    struct {
        const char* name;
        int virtualKey;
        wchar_t character;
        bool extended;
    } const cases[] = {
        {"Space", VK_SPACE, L' ', false},
        {"enter", VK_RETURN, L'\r', false},
        {"Escape", VK_ESCAPE, 0x1B, false},
        {"Tab", VK_TAB, L'\t', false},
        {"Up", VK_UP, 0, true},
        {"DOWN", VK_DOWN, 0, true},
        {"Left", VK_LEFT, 0, true},
        {"Home", VK_HOME, 0, true},
        {"Delete", VK_DELETE, 0, true},
        {"F1", VK_F1, 0, false},
        {"f12", VK_F12, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<KeyName> key = KeyByName(c.name);
        ASSERT_TRUE(key.has_value());
        EXPECT_EQ(key->virtualKey, c.virtualKey);
        EXPECT_EQ(key->character, c.character);
        EXPECT_EQ(key->extended, c.extended);
    }
    for (const char* name : {"", "F", "F0", "F13", "F01", "Spacebar", "Ctrl"})
        EXPECT_FALSE(KeyByName(name).has_value()) << name;
}

}  // namespace
}  // namespace testdriver
