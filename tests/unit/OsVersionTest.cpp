#include "base/OsVersion.h"

#include "TestFiles.h"

#include <windows.h>

#include <gtest/gtest.h>

namespace {
const unsigned long k9x = VER_PLATFORM_WIN32_WINDOWS;
const unsigned long kNT = VER_PLATFORM_WIN32_NT;
} // namespace

struct SupportCase {
    const char* name;
    OsVersion version;
    bool supported;
};

TEST(OsVersionTest, BuiltInSupportRule)
{
    const SupportCase cases[] = {
        {"Windows 95", TestOsVersion(k9x, 4, 0, 950), false},
        {"Windows 98", TestOsVersion(k9x, 4, 10, 0x040A07CE), false},     // build 1998
        {"Windows 98 SE", TestOsVersion(k9x, 4, 10, 0x040A08AE), true},   // build 2222
        {"Windows ME", TestOsVersion(k9x, 4, 90, 3000), true},
        {"NT 3.51", TestOsVersion(kNT, 3, 51, 1057), false},
        {"NT 4.0", TestOsVersion(kNT, 4, 0, 1381), true},
        {"XP", TestOsVersion(kNT, 5, 1, 2600), true},
        {"Win32s", TestOsVersion(VER_PLATFORM_WIN32s, 3, 10, 0), false},
        {"unknown", OsVersion(), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsOsSupported(c.version), c.supported) << c.name;
}

TEST(OsVersionTest, SectionSuffix)
{
    EXPECT_EQ(OsSectionSuffix(TestOsVersion(kNT, 5, 1, 2600)), ".nt");
    EXPECT_EQ(OsSectionSuffix(TestOsVersion(k9x, 4, 10, 2222)), ".win");
    EXPECT_EQ(OsSectionSuffix(TestOsVersion(VER_PLATFORM_WIN32s, 3, 1, 0)), "");
}

struct AtLeastCase {
    OsVersion version;
    unsigned long major, minor, build;
    bool result;
};

TEST(OsVersionTest, VersionRuleComparesMajorMinorThenLowBuild)
{
    const AtLeastCase cases[] = {
        {TestOsVersion(kNT, 5, 0, 2195), 5, 0, 2195, true},
        {TestOsVersion(kNT, 5, 0, 2194), 5, 0, 2195, false},
        {TestOsVersion(kNT, 5, 1, 1), 5, 0, 2195, true},
        {TestOsVersion(kNT, 4, 0, 1381), 5, 0, 2195, false},
        {TestOsVersion(k9x, 4, 10, 0x040A07CE), 4, 10, 2222, false},
        {TestOsVersion(k9x, 4, 10, 0x040A08AE), 4, 10, 2222, true},
        {TestOsVersion(k9x, 4, 90, 0x045A0BB8), 4, 10, 2222, true},
        {TestOsVersion(kNT, 6, 1, 7601), 0, 0, 0, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsVersionAtLeast(c.version, c.major, c.minor, c.build), c.result)
            << c.version.nMajor << "." << c.version.nMinor << "." << c.version.nBuild;
}

TEST(OsVersionTest, HtmlHelpAndWinsockRules)
{
    EXPECT_TRUE(IsHtmlHelpPresent(TestOsVersion(kNT, 5, 1, 2600)));
    EXPECT_FALSE(IsHtmlHelpPresent(TestOsVersion(kNT, 4, 0, 1381)));
    EXPECT_TRUE(IsHtmlHelpPresent(TestOsVersion(k9x, 4, 10, 2222)));
    EXPECT_FALSE(IsHtmlHelpPresent(OsVersion()));
    EXPECT_TRUE(IsWinsock2Present(TestOsVersion(kNT, 4, 0, 1381)));
    EXPECT_TRUE(IsWinsock2Present(TestOsVersion(k9x, 4, 10, 2222)));
    EXPECT_FALSE(IsWinsock2Present(OsVersion()));
}
