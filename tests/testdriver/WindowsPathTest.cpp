#include "e2esupport/WindowsPath.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <shellapi.h>

#include <cstring>

namespace e2e {
namespace {

TEST(WindowsPath, MapsUnixPathsToDriveZ)
{
    struct {
        const char* in;
        const char* out;
    } const cases[] = {
        {"/opt/product/bin/setup.exe", "Z:\\opt\\product\\bin\\setup.exe"},
        {"/", "Z:\\"},
        {"C:\\windows\\system32", "C:\\windows\\system32"},
        {"c:/x", "c:/x"},
        {"\\\\server\\share", "\\\\server\\share"},
        {"relative\\path", "relative\\path"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ToWindowsPath(c.in), c.out) << c.in;
}

TEST(WindowsPath, JoinsWithOneBackslash)
{
    EXPECT_EQ(JoinPath("C:\\a", "b.txt"), "C:\\a\\b.txt");
    EXPECT_EQ(JoinPath("C:\\a\\", "\\b/c.txt"), "C:\\a\\b\\c.txt");
    EXPECT_EQ(JoinPath("", "b"), "b");
}

// The quoting must survive the C runtime's own splitting, so check it against that.
TEST(WindowsPath, QuotedArgumentsSplitBackUnchanged)
{
    const char* const cases[] = {"plain", "with space", "", "trailing\\", "C:\\a b\\", "say \"hi\"", "a\\\"b",
                                 "\\\\server\\x y", "tab\tinside"};
    for (const char* arg : cases) {
        SCOPED_TRACE(arg);
        const std::string line = "prog.exe " + QuoteArgument(arg) + " next";
        int count = 0;
        std::wstring wide(line.begin(), line.end());
        wchar_t** argv = CommandLineToArgvW(wide.c_str(), &count);
        ASSERT_NE(argv, nullptr);
        ASSERT_EQ(count, 3);
        EXPECT_EQ(std::wstring(argv[1]), std::wstring(arg, arg + strlen(arg)));
        EXPECT_EQ(std::wstring(argv[2]), L"next");
        LocalFree(argv);
    }
}

}  // namespace
}  // namespace e2e
