// The background window's rules: the colours of "GradientColors" and the gradient, the period,
// the title font, the billboard order and the search path.
#include "wizard/BackgroundRules.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(BackgroundRulesTest, AChannelIsANumberOfWhichTheLowEightBitsCount)
{
    // The field must be a number as a whole, apart from blanks around it; otherwise it counts as
    // 0. Then only the low eight bits are kept: 300 is 256 + 44 and gives 44, and -1 gives 255.
    // The last row is too large for an int and gives 0, although its low bits alone would be 255.
    struct {
        const char* field;
        int expected;
    } const cases[] = {
        {nullptr, 0}, {"", 0},     {"12", 12}, {" 12 ", 12}, {"0x40", 64}, {"255", 255}, {"256", 0},
        {"300", 44},  {"-1", 255}, {"abc", 0}, {"12abc", 0}, {"1 2", 0},   {"0x", 0},    {"99999999999", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ColorChannel(c.field), c.expected) << (c.field ? c.field : "<none>");
}

TEST(BackgroundRulesTest, TheGradientLineGivesBothColoursAndMissingFieldsCountZero)
{
    // Without a gradient line the window goes from blue to black. A line that is present but empty
    // is different: all its fields count as 0, so the top turns black too.
    BackgroundSettings defaults;
    EXPECT_EQ(defaults.crTop, RGB(0, 0, 255));
    EXPECT_EQ(defaults.crBottom, RGB(0, 0, 0));
    struct {
        const char* name;
        std::vector<std::string> fields;
        COLORREF top;
        COLORREF bottom;
    } const cases[] = {
        {"six fields", {"10", "20", "30", "40", "50", "60"}, RGB(10, 20, 30), RGB(40, 50, 60)},
        {"three fields: black at the bottom", {"255", "128", "0"}, RGB(255, 128, 0), RGB(0, 0, 0)},
        {"an empty line: black to black", {}, RGB(0, 0, 0), RGB(0, 0, 0)},
        {"garbage and blanks", {"x", "", "0x10", "7", "-2", "1e3"}, RGB(0, 0, 16), RGB(7, 254, 0)},
        {"fields beyond the sixth are ignored", {"1", "2", "3", "4", "5", "6", "7"}, RGB(1, 2, 3), RGB(4, 5, 6)},
    };
    for (const auto& c : cases) {
        // Each row starts from fresh defaults, so the black top of the empty line can only come
        // from the call and not from an earlier row.
        BackgroundSettings settings;
        ApplyGradientFields(c.fields, settings);
        EXPECT_EQ(settings.crTop, c.top) << c.name;
        EXPECT_EQ(settings.crBottom, c.bottom) << c.name;
    }
}

TEST(BackgroundRulesTest, ThePeriodIsInSecondsAndNothingBelowZero)
{
    // The result is in milliseconds and is capped at 2147483 whole seconds. One second more would
    // be 2147484000, which no longer fits a signed 32-bit number.
    struct {
        int seconds;
        DWORD expected;
    } const cases[] = {{0, 0}, {-5, 0}, {1, 1000}, {30, 30000}, {2147483, 2147483000}, {2147484, 2147483000}};
    for (const auto& c : cases)
        EXPECT_EQ(BillboardPeriod(c.seconds), c.expected) << c.seconds;
}

TEST(BackgroundRulesTest, EachLineTakesItsShareOfTheColourStepRounded)
{
    // Line i gets the top colour plus i/height of the difference, so the bottom colour itself is
    // not reached. The rounding applies to the step and not to the result: halfway from 255 to 0
    // the step is -127.5, rounded to -128, which gives 127, while halfway from 0 to 255 gives 128.
    struct {
        const char* name;
        COLORREF top;
        COLORREF bottom;
        int height;
        std::vector<COLORREF> expected;
    } const cases[] = {
        {"blue to black",
         RGB(0, 0, 255),
         RGB(0, 0, 0),
         4,
         {RGB(0, 0, 255), RGB(0, 0, 191), RGB(0, 0, 127), RGB(0, 0, 64)}},
        {"black to white rounds the same way",
         RGB(0, 0, 0),
         RGB(255, 255, 255),
         4,
         {RGB(0, 0, 0), RGB(64, 64, 64), RGB(128, 128, 128), RGB(191, 191, 191)}},
        {"channels on their own",
         RGB(10, 200, 0),
         RGB(20, 100, 0),
         3,
         {RGB(10, 200, 0), RGB(13, 167, 0), RGB(17, 133, 0)}},
        {"one line: the top colour", RGB(1, 2, 3), RGB(9, 9, 9), 1, {RGB(1, 2, 3)}},
        {"no lines", RGB(1, 2, 3), RGB(9, 9, 9), 0, {}},
        {"a negative height", RGB(1, 2, 3), RGB(9, 9, 9), -4, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GradientTable(c.top, c.bottom, c.height), c.expected) << c.name;
}

TEST(BackgroundRulesTest, TheTitleFontFollowsTheScreenWidth)
{
    // Both sizes scale from 50 and 20 at a width of 1024, and fractions are cut off: 1280 gives
    // 62.5 and so 62, and 800 gives 15.6 and so 15.
    struct {
        int width;
        int height;
        int charWidth;
    } const cases[] = {{1024, 50, 20}, {800, 39, 15}, {1280, 62, 25}, {640, 31, 12}};
    for (const auto& c : cases) {
        EXPECT_EQ(TitleFontHeight(c.width), c.height) << c.width;
        EXPECT_EQ(TitleFontWidth(c.width), c.charWidth) << c.width;
    }
}

TEST(BackgroundRulesTest, ABillboardChangesOnlyWhenMoreThanThePeriodHasPassed)
{
    // The elapsed time is an unsigned difference, which stays right when the tick count wraps:
    // 0x100 - 0xFFFFFF00 is 512, more than 500. A period of 0 needs a rule of its own, because 0
    // elapsed is not more than 0.
    struct {
        const char* name;
        DWORD now;
        DWORD last;
        DWORD period;
        bool expected;
    } const cases[] = {
        {"no period: every file", 100, 100, 0, true},
        {"just the period", 3000, 1000, 2000, false},
        {"more than the period", 3001, 1000, 2000, true},
        {"well within", 1500, 1000, 2000, false},
        {"across the wrap of the tick count", 0x100, 0xFFFFFF00u, 500, true},
        {"across the wrap, within", 0x10, 0xFFFFFF00u, 500, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsTimeForNextBillboard(c.now, c.last, c.period), c.expected) << c.name;
}

TEST(BackgroundRulesTest, TheBillboardsComeInOrderWithDuplicatesAndEndWithoutWrapping)
{
    BillboardCursor cursor;
    EXPECT_FALSE(cursor.HasNext());
    // Taking from an empty or used-up list gives an empty name instead of failing, and it does not
    // start over.
    EXPECT_EQ(cursor.TakeNext(), "");
    cursor.Assign({"a.bmp", "b.bmp", "a.bmp"});
    std::vector<std::string> shown;
    while (cursor.HasNext())
        shown.push_back(cursor.TakeNext());
    EXPECT_EQ(shown, (std::vector<std::string>{"a.bmp", "b.bmp", "a.bmp"}));
    EXPECT_EQ(cursor.TakeNext(), "");
    // a new copy starts from the top
    cursor.Restart();
    EXPECT_EQ(cursor.TakeNext(), "a.bmp");
    // A new list also resets the position. One billboard of the old list was already taken, yet
    // the new one still begins with its first entry.
    cursor.Assign({"c.bmp"});
    EXPECT_EQ(cursor.TakeNext(), "c.bmp");
    EXPECT_FALSE(cursor.HasNext());
}

TEST(BackgroundRulesTest, SearchFoldersAreAddedAtTheEnd)
{
    // The semicolon is put only between two non-empty parts, so neither an empty path nor an empty
    // folder leaves an empty entry in the list.
    EXPECT_EQ(AppendSearchFolder("", "C:\\Dist"), "C:\\Dist");
    EXPECT_EQ(AppendSearchFolder("C:\\Dist", "C:\\Temp\\stt1"), "C:\\Dist;C:\\Temp\\stt1");
    EXPECT_EQ(AppendSearchFolder("C:\\Dist", ""), "C:\\Dist");
}

} // namespace
