#include "e2esupport/Registry.h"
#include "testdriver/CrashWitness.h"

#include <gtest/gtest.h>

namespace testdriver {
namespace {

TEST(CrashRecord, FormatsAndParsesOneLinePerProcess)
{
    const CrashRecord records[] = {
        {1234, "setup.exe", {0xC0000005, 0x0040152E, "setup.exe+0x152E"}},
        {8, "", {0xC00000FD, 0x7FFB12345678ull, ""}},
        {77, "boxes.exe", {0, 0, "died unwatched: the witness could not attach, error 5"}},
    };
    for (const CrashRecord& record : records) {
        const std::string line = FormatCrashRecord(record);
        SCOPED_TRACE(line);
        ASSERT_EQ(line.back(), '\n');
        EXPECT_EQ(line.find('\n'), line.size() - 1);
        CrashRecord back;
        ASSERT_TRUE(ParseCrashRecord(line.substr(0, line.size() - 1), back));
        EXPECT_EQ(back.processId, record.processId);
        EXPECT_EQ(back.image, record.image);
        EXPECT_EQ(back.crash.code, record.crash.code);
        EXPECT_EQ(back.crash.address, record.crash.address);
        EXPECT_EQ(back.crash.place, record.crash.place);
    }
    EXPECT_EQ(FormatCrashRecord(records[0]), "1234 setup.exe|0xC0000005 at 0x0040152E setup.exe+0x152E\n");
    CrashRecord bad;
    for (const char* line : {"", "1234", "x12 a.exe|0xC0000005 at 0x10", "12 a.exe 0xC0000005 at 0x10",
                             "12 a.exe|0xC0000005", "|0xC0000005 at 0x10"})
        EXPECT_FALSE(ParseCrashRecord(line, bad)) << line;
}

// The witness is the system's only while a watch lives; what was there before comes back.
TEST(CrashWatch, RegistersTheWitnessForItsLifeOnly)
{
    const char* const key = "Software\\Microsoft\\Windows NT\\CurrentVersion\\AeDebug";
    const std::optional<std::string> before = e2e::ReadRegistryString(HKEY_LOCAL_MACHINE, key, "Debugger");
    {
        CrashWatch watch("C:\\witness dir\\testdriver.exe");
        EXPECT_EQ(watch.Error(), "");
        EXPECT_EQ(e2e::ReadRegistryString(HKEY_LOCAL_MACHINE, key, "Debugger"),
                  std::string("\"C:\\witness dir\\testdriver.exe\" --crash-witness %ld %ld"));
        EXPECT_EQ(e2e::ReadRegistryString(HKEY_LOCAL_MACHINE, key, "Auto"), std::string("1"));
        EXPECT_TRUE(watch.Crashes().empty());
        EXPECT_FALSE(watch.CrashOf(GetCurrentProcessId()).has_value());
    }
    EXPECT_EQ(e2e::ReadRegistryString(HKEY_LOCAL_MACHINE, key, "Debugger"), before);
}

}  // namespace
}  // namespace testdriver
