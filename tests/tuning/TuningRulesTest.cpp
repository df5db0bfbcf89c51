#include "integration/NetworkTuning.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <vector>

namespace {

using Tags = std::vector<DWORD>;

TEST(TdiLoadOrder, DriverGoesRightBehindTcpip)
{
    struct Case {
        const char* szName;
        Tags before;
        DWORD tcpip, driver;
        bool bTcpipDependsOnNothing;
        Tags after;
        bool bFound;
    };
    const Case cases[] = {
        {"already in place", {5, 2, 9}, 2, 9, true, {5, 2, 9}, true},
        {"driver before TCP/IP", {9, 5, 2}, 2, 9, true, {5, 2, 9}, true},
        {"driver twice", {9, 2, 7, 9}, 2, 9, true, {2, 9, 7}, true},
        {"driver missing from the group", {5, 2, 7}, 2, 9, false, {5, 2, 9, 7}, true},
        {"TCP/IP missing, no dependencies", {5, 9, 7}, 2, 9, true, {5, 7, 2, 9}, false},
        {"TCP/IP missing, with dependencies", {5, 9, 7}, 2, 9, false, {5, 7}, false},
        {"empty group, no dependencies", {}, 2, 9, true, {2, 9}, false},
        {"driver without a tag", {9, 5, 2}, 2, 0, true, {9, 5, 2}, true},
        {"TCP/IP without a tag", {9, 5, 2}, 0, 9, true, {5, 2}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.szName);
        const TdiOrder order = ReorderTdiTags(c.before, c.tcpip, c.driver, c.bTcpipDependsOnNothing);
        EXPECT_EQ(order.tags, c.after);
        EXPECT_EQ(order.bTcpipFound, c.bFound);
    }
}

TEST(TdiLoadOrder, GroupValueRoundTripsAndRefusesShortLists)
{
    const Tags tags = {5, 2, 9};
    const std::vector<BYTE> data = FormatGroupOrder(tags);
    ASSERT_EQ(data.size(), 16u);
    EXPECT_EQ(data[0], 3);
    EXPECT_EQ(data[4], 5);
    EXPECT_EQ(data[8], 2);
    EXPECT_EQ(data[12], 9);
    Tags read;
    ASSERT_TRUE(ParseGroupOrder(data, read));
    EXPECT_EQ(read, tags);

    // Bytes past the count are not tags.
    std::vector<BYTE> longer = data;
    longer.insert(longer.end(), {1, 0, 0, 0});
    ASSERT_TRUE(ParseGroupOrder(longer, read));
    EXPECT_EQ(read, tags);

    const std::vector<std::vector<BYTE>> broken = {
        {},
        {3, 0},
        {3, 0, 0, 0, 5, 0, 0, 0, 2, 0, 0, 0}, // count 3, two tags
        {0xff, 0xff, 0xff, 0xff, 1, 0, 0, 0}, // a count no value can hold
    };
    for (const std::vector<BYTE>& bytes : broken) {
        SCOPED_TRACE(bytes.size());
        EXPECT_FALSE(ParseGroupOrder(bytes, read));
    }
    EXPECT_TRUE(ParseGroupOrder({0, 0, 0, 0}, read));
    EXPECT_TRUE(read.empty());
}

TEST(TdiLoadOrder, DependencyListWithOnlyBlanksAndCommasIsEmpty)
{
    struct Case {
        const char* szName;
        const char* list; // double-null-terminated
        bool bEmpty;
    };
    const Case cases[] = {
        {"no list", nullptr, true},
        {"empty", "\0", true},
        {"blanks and commas", " ,\0,, \0", true},
        {"one service", "Tdx\0", false},
        {"a name after blanks", " \0Afd\0", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.szName);
        EXPECT_EQ(DependencyListIsEmpty(c.list), c.bEmpty);
    }
}

} // namespace
