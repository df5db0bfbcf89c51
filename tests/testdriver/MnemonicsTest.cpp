#include "testdriver/ButtonNames.h"
#include "testdriver/Mnemonics.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace testdriver
