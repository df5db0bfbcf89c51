#include "app/OsVersion.h"

#include <windows.h>

#include <gtest/gtest.h>

namespace {
OsVersion Make(unsigned long platform, unsigned long major, unsigned long minor, unsigned long build)
{
    OsVersion v;
    v.bValid = true;
    v.nPlatformId = platform;
    v.nMajor = major;
    v.nMinor = minor;
    v.nBuild = build;
    return v;
}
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
        {"Windows 95", Make(k9x, 4, 0, 950), false},
        {"Windows 98", Make(k9x, 4, 10, 0x040A07CE), false},     // build 1998
        {"Windows 98 SE", Make(k9x, 4, 10, 0x040A08AE), true},   // build 2222
        {"Windows ME", Make(k9x, 4, 90, 3000), true},
        {"NT 3.51", Make(kNT, 3, 51, 1057), false},
        {"NT 4.0", Make(kNT, 4, 0, 1381), true},
        {"XP", Make(kNT, 5, 1, 2600), true},
        {"Win32s", Make(VER_PLATFORM_WIN32s, 3, 10, 0), false},
        {"unknown", OsVersion(), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsOsSupported(c.version), c.supported) << c.name;
}

TEST(OsVersionTest, SectionSuffix)
{
    EXPECT_EQ(OsSectionSuffix(Make(kNT, 5, 1, 2600)), ".nt");
    EXPECT_EQ(OsSectionSuffix(Make(k9x, 4, 10, 2222)), ".win");
    EXPECT_EQ(OsSectionSuffix(Make(VER_PLATFORM_WIN32s, 3, 1, 0)), "");
}

struct AtLeastCase {
    OsVersion version;
    unsigned long major, minor, build;
    bool result;
};

TEST(OsVersionTest, VersionRuleComparesMajorMinorThenLowBuild)
{
    const AtLeastCase cases[] = {
        {Make(kNT, 5, 0, 2195), 5, 0, 2195, true},
        {Make(kNT, 5, 0, 2194), 5, 0, 2195, false},
        {Make(kNT, 5, 1, 1), 5, 0, 2195, true},
        {Make(kNT, 4, 0, 1381), 5, 0, 2195, false},
        {Make(k9x, 4, 10, 0x040A07CE), 4, 10, 2222, false},
        {Make(k9x, 4, 10, 0x040A08AE), 4, 10, 2222, true},
        {Make(k9x, 4, 90, 0x045A0BB8), 4, 10, 2222, true},
        {Make(kNT, 6, 1, 7601), 0, 0, 0, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsVersionAtLeast(c.version, c.major, c.minor, c.build), c.result)
            << c.version.nMajor << "." << c.version.nMinor << "." << c.version.nBuild;
}

TEST(OsVersionTest, HtmlHelpAndWinsockRules)
{
    EXPECT_TRUE(IsHtmlHelpPresent(Make(kNT, 5, 1, 2600)));
    EXPECT_FALSE(IsHtmlHelpPresent(Make(kNT, 4, 0, 1381)));
    EXPECT_TRUE(IsHtmlHelpPresent(Make(k9x, 4, 10, 2222)));
    EXPECT_FALSE(IsHtmlHelpPresent(OsVersion()));
    EXPECT_TRUE(IsWinsock2Present(Make(kNT, 4, 0, 1381)));
    EXPECT_TRUE(IsWinsock2Present(Make(k9x, 4, 10, 2222)));
    EXPECT_FALSE(IsWinsock2Present(OsVersion()));
}
