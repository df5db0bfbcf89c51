// Checks the compiled resources: string table texts in code page 1251, icon and version block.
#include <windows.h>

#include <set>
#include <string>

#include <gtest/gtest.h>

#include "ExpectedStrings.h"
#include "base/ModulePath.h"

namespace {

// The length -1 makes both calls count the terminating zero, so n is at least 1 even for an empty
// text and the last character is cut off again. Invalid UTF-8 yields a marker text, which makes
// the comparison fail instead of passing as an empty string.
std::wstring Utf8ToWide(const char *text)
{
    int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, -1, nullptr, 0);
    if (n <= 0) return std::wstring(L"<invalid UTF-8>");
    std::wstring out(n, L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, -1, &out[0], n);
    out.resize(n - 1);
    return out;
}

// Characters that fall back to the default character set lossy, and the marker then replaces the
// whole text. Otherwise a question mark put in by the conversion could pass for real text.
std::string WideToCp1251(const std::wstring &text)
{
    BOOL lossy = FALSE;
    int n = WideCharToMultiByte(1251, 0, text.c_str(), -1, nullptr, 0, nullptr, &lossy);
    std::string out(n, '\0');
    WideCharToMultiByte(1251, 0, text.c_str(), -1, &out[0], n, nullptr, &lossy);
    out.resize(n - 1);
    return lossy ? std::string("<not representable in 1251>") : out;
}

// A missing string gives length 0 and so an empty result. The buffer takes up to 4095 characters
// and the terminator; longer text would be cut.
std::string LoadA(unsigned id)
{
    char buffer[4096];
    int n = LoadStringA(GetModuleHandleA(nullptr), id, buffer, sizeof buffer);
    return std::string(buffer, n > 0 ? n : 0);
}

std::wstring LoadW(unsigned id)
{
    // A zero size returns a read-only pointer to the resource text itself.
    const wchar_t *text = nullptr;
    // The returned length is needed because strings in a resource table are not zero-terminated.
    // The text is copied into a string of its own.
    int n = LoadStringW(GetModuleHandleA(nullptr), id, reinterpret_cast<LPWSTR>(&text), 0);
    return n > 0 ? std::wstring(text, n) : std::wstring();
}

std::string Hex(const std::string &s)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    // Going through unsigned char keeps bytes from 0x80 up positive, so the shift gives a valid
    // index: 0xC0 becomes "C0 ".
    for (unsigned char c : s) {
        out += digits[c >> 4];
        out += digits[c & 15];
        out += ' ';
    }
    return out;
}

} // namespace

// A failure here also explains failures in AnsiTextsMatchCp1251, which converts its expected texts
// to 1251 by number while LoadStringA follows the machine's setting.
TEST(ResourceStrings, AnsiCodePageIsRussian)
{
    // LoadStringA converts through the ANSI code page; the product's systems use 1251.
    EXPECT_EQ(1251u, GetACP());
}

TEST(ResourceStrings, UnicodeTextsMatch)
{
    for (const ExpectedString &e : kExpectedStrings) {
        EXPECT_TRUE(LoadW(e.id) == Utf8ToWide(e.text)) << "string " << e.id;
    }
}

TEST(ResourceStrings, AnsiTextsMatchCp1251)
{
    for (const ExpectedString &e : kExpectedStrings) {
        std::string expected = WideToCp1251(Utf8ToWide(e.text));
        std::string actual = LoadA(e.id);
        EXPECT_EQ(expected, actual) << "string " << e.id << "\n expected " << Hex(expected)
                                    << "\n actual   " << Hex(actual);
    }
}

TEST(ResourceStrings, ExactlyTheKnownNumbersArePresent)
{
    std::set<unsigned> expected;
    for (const ExpectedString &e : kExpectedStrings) {
        // The range checks matter for the loop below, which looks up just the numbers from
        // IDS_FIRST to IDS_LAST.
        EXPECT_TRUE(expected.insert(e.id).second) << "duplicate " << e.id;
        EXPECT_GE(e.id, static_cast<unsigned>(IDS_FIRST));
        EXPECT_LE(e.id, static_cast<unsigned>(IDS_LAST));
    }
    EXPECT_EQ(66u, expected.size());
    // Walking the whole range finds strings missing from the resources as well as extra ones. An
    // empty string counts as not present.
    for (unsigned id = IDS_FIRST; id <= IDS_LAST; ++id) {
        bool present = !LoadW(id).empty();
        EXPECT_EQ(expected.count(id) != 0, present) << "string " << id;
    }
}

TEST(ResourceStrings, EscapesSurvive)
{
    // Quotes, line feeds, tabs and format characters must reach the program unchanged.
    std::string summary = LoadA(IDS_SUMMARY_DESTINATION);
    EXPECT_NE(std::string::npos, summary.find(": \r\n\t%s\r\n"));
    std::string quoted = LoadA(IDS_CANNOT_OPEN_FILE);
    EXPECT_NE(std::string::npos, quoted.find(" \"%s\"."));
    EXPECT_EQ('\n', LoadA(IDS_DEVICE_NOT_FOUND).back());
    // This insert is in FormatMessage form, unlike the printf form of the two strings above.
    EXPECT_NE(std::string::npos, LoadA(IDS_DEVICE_NOT_FOUND).find("\"%1!s!\""));
    EXPECT_NE(std::string::npos, LoadA(IDS_CREATE_MISSING_FOLDER).find(".\n\n"));
    // In a menu text the ampersand marks the letter that works as access key.
    EXPECT_EQ('&', LoadA(IDS_ABOUT_MENU_ITEM).front());
}

TEST(ResourceIcon, ApplicationIconLoads)
{
    HICON icon = LoadIconA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDI_SETUP));
    EXPECT_NE(nullptr, icon);
    HICON small = static_cast<HICON>(LoadImageA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDI_SETUP),
                                                IMAGE_ICON, 16, 16, 0));
    EXPECT_NE(nullptr, small);
}

TEST(ResourceVersion, FixedAndStringInfo)
{
    const std::string program = ModulePath();
    ASSERT_FALSE(program.empty());
    const char* path = program.c_str();
    DWORD handle = 0;
    DWORD size = GetFileVersionInfoSizeA(path, &handle);
    ASSERT_NE(0u, size);
    // VerQueryValueA returns pointers into this block, so it has to outlive fixed and value.
    std::string block(size, '\0');
    ASSERT_TRUE(GetFileVersionInfoA(path, 0, size, &block[0]));

    VS_FIXEDFILEINFO *fixed = nullptr;
    UINT len = 0;
    ASSERT_TRUE(VerQueryValueA(&block[0], "\\", reinterpret_cast<void **>(&fixed), &len));
    // MAKELONG takes the low word first: 9 and 2 give 0x00020009, which reads as version 2.9. With
    // the lower half the full number is 2.9.0.749.
    EXPECT_EQ(MAKELONG(9, 2), fixed->dwFileVersionMS);
    EXPECT_EQ(MAKELONG(749, 0), fixed->dwFileVersionLS);
    EXPECT_EQ(MAKELONG(9, 2), fixed->dwProductVersionMS);
    EXPECT_EQ(MAKELONG(749, 0), fixed->dwProductVersionLS);

    const char *names[][2] = {{"CompanyName", "Morvalen"},
                              {"FileDescription", "Setup"},
                              {"ProductName", "Morvalen Setup"},
                              {"OriginalFilename", "setup.exe"}};
    for (auto &nv : names) {
        char *value = nullptr;
        // The key names language and code page in hexadecimal: 0419 is Russian and 04E3 is 1251.
        std::string key = std::string("\\StringFileInfo\\041904e3\\") + nv[0];
        ASSERT_TRUE(VerQueryValueA(&block[0], key.c_str(), reinterpret_cast<void **>(&value), &len)) << nv[0];
        EXPECT_STREQ(nv[1], value) << nv[0];
    }
}
