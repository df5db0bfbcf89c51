// The rules behind the pages: the reader port text, where the licence text comes from, and the
// user's name and organisation kept in the registry.
#include "base/Handles.h"
#include "script/InfFile.h"
#include "wizard/LicenseSource.h"
#include "wizard/ReaderPortText.h"
#include "wizard/RegisteredUser.h"

#include "TestFiles.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <climits>

namespace {

// Reading stops at the first character that is not a digit, so "3abc" gives 3, and a text that
// opens with a space, a sign or a letter gives 0, as the empty text does.
TEST(ReaderPortTextTest, TheNumberIsTheLeadingDigits)
{
    // Numbers too large for an int stop at INT_MAX instead of wrapping: 2147483648 is one above it
    // and gives 2147483647. 214748364 has one digit fewer and must come through unchanged, which
    // catches an overflow check that fires a digit too early.
    struct {
        const char* text;
        int number;
    } const cases[] = {
        {"1", 1},
        {"12", 12},
        {"3abc", 3},
        {"007", 7},
        {"", 0},
        {"abc", 0},
        {" 2", 0},
        {"-4", 0},
        {"99999999999999999999", INT_MAX},
        {"2147483647", INT_MAX},
        {"2147483648", INT_MAX},
        {"214748364", 214748364},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PortNumberOf(c.text), c.number) << "\"" << c.text << "\"";
}

// CanNamePort judges characters, not numbers: "x" and the empty text pass although PortNumberOf
// gives 0 for both. A separator, colon, wildcard, quote, angle bracket, bar or tab anywhere in the
// text is enough to refuse it.
TEST(ReaderPortTextTest, ATextThatWouldMakeAPathNamesNoPort)
{
    struct {
        const char* text;
        bool port;
    } const cases[] = {
        {"1", true},     {"1abc", true}, {"", true},          {"x", true},    {"..\\..\\boot.ini", false},
        {"1\\x", false}, {"1/x", false}, {"1:stream", false}, {"C:", false},  {"1*", false},
        {"1?", false},   {"1\"", false}, {"<1>", false},      {"1|2", false}, {"1\t", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CanNamePort(c.text), c.port) << "\"" << c.text << "\"";
        // PortDeviceName puts "COM" in front of the refused texts as well, so it does no filtering
        // and a caller has to ask CanNamePort itself.
        EXPECT_EQ(PortDeviceName(c.text), std::string("COM") + c.text);
    }
    // Opened in the device namespace, never as a file of the current folder.
    EXPECT_EQ(PortDevicePath("COM3"), "\\\\.\\COM3");
}

TEST(ReaderPortTextTest, OnlyNoSuchFileMeansNoPort)
{
    // A failed open does not prove that the port is missing: a port in use exists but cannot be
    // opened a second time. Of the errors tried here, only the first counts as absence.
    EXPECT_FALSE(PortPresentAfterError(ERROR_FILE_NOT_FOUND));
    EXPECT_TRUE(PortPresentAfterError(ERROR_ACCESS_DENIED)); // held by another program
    EXPECT_TRUE(PortPresentAfterError(ERROR_SHARING_VIOLATION));
}

TEST(ReaderPortTextTest, ADeviceThatDoesNotExistIsNoPortEvenWithAFileOfItsName)
{
    // A file in the current folder named like the device must not answer for it.
    ScratchFolder dir;
    // "COM7x" is not a reserved device name, so opening it as a plain path would find this file
    // and report a port. With the device prefix the file is out of reach and the open fails.
    dir.WriteBytes("COM7x", "not a port");
    char previous[MAX_PATH] = {};
    // The current folder belongs to the whole process, so it is saved here for the tests that run
    // afterwards.
    GetCurrentDirectoryA(MAX_PATH, previous);
    ASSERT_TRUE(SetCurrentDirectoryA(dir.Path().c_str()));
    DWORD error = 0;
    const bool present = IsPortPresent(PortDeviceName("7x"), error);
    // The folder is put back before any result is checked. Windows also refuses to delete a folder
    // that is some process's current one, and this one is only scratch.
    SetCurrentDirectoryA(previous);
    EXPECT_FALSE(present);
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_FALSE(IsPortPresent(PortDeviceName("abc"), error));
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

// The line holds up to three fields: file, format and cabinet. A positive format means rich text,
// so 1 and 2 do while 0, -1 and a missing field do not. Without a cabinet the file lies under the
// source folder "S". With one, the cabinet lies under "S" and the file is expected under the
// temporary folder "T".
TEST(LicenseSourceTest, TheLineNamesAFileOfTheSourceFolderOrOfACabinet)
{
    struct {
        const char* name;
        const char* line; // null: no LicenseFile line
        // This stays true when the line exists but names no usable file, as in the last two cases,
        // where all three paths are empty. It tells a bad line from an absent one.
        bool declared;
        bool rich;
        const char* file; // relative to "S" or "T"
        const char* cabinet;
        const char* member;
    } const cases[] = {
        {"no line", nullptr, false, false, "", "", ""},
        {"plain text", "LicenseFile=license.txt\r\n", true, false, "S\\license.txt", "", ""},
        {"rich text", "LicenseFile=license.rtf,1\r\n", true, true, "S\\license.rtf", "", ""},
        {"format 0 is plain", "LicenseFile=license.rtf,0\r\n", true, false, "S\\license.rtf", "", ""},
        {"negative format is plain", "LicenseFile=license.rtf,-1\r\n", true, false, "S\\license.rtf", "", ""},
        {"from a cabinet", "LicenseFile=license.rtf,2,docs.cab\r\n", true, true, "T\\license.rtf", "S\\docs.cab",
         "license.rtf"},
        {"empty cabinet field", "LicenseFile=license.txt,0,\r\n", true, false, "S\\license.txt", "", ""},
        {"a sub-folder of the source", "LicenseFile=docs\\license.txt\r\n", true, false, "S\\docs\\license.txt", "",
         ""},
        // A member lands in the temporary folder under its own name: it must stay there.
        {"a cabinet member that climbs out", "LicenseFile=..\\license.txt,0,docs.cab\r\n", true, false, "", "", ""},
        {"no file name", "LicenseFile=,1\r\n", true, true, "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder dir;
        // The case without a licence line gets another key, so that [Settings] still exists and
        // has content.
        dir.WriteAnsi("setup.inf", std::string("[Version]\r\nSignature=\"$Windows NT$\"\r\n[Settings]\r\n") +
                                       (c.line ? c.line : "ProductName=X\r\n"));
        InfFile script;
        ASSERT_TRUE(script.OpenScript(dir.File("setup.inf").c_str()));
        // "S" and "T" are bare names that the test never creates, so the expected paths come from
        // joining text and not from finding files.
        const LicenseSource source = LocateLicense(script, "S", "T");
        EXPECT_EQ(source.bDeclared, c.declared);
        EXPECT_EQ(source.bRichText, c.rich);
        EXPECT_EQ(source.strFile, c.file);
        EXPECT_EQ(source.strCabinet, c.cabinet);
        EXPECT_EQ(source.strMember, c.member);
    }
}

// The registry as each case leaves it, restored afterwards.
class RegisteredUserTest : public ::testing::Test {
protected:
    // This is the system key that goes with ReadRegisteredUser(true), the argument the tests of
    // this fixture pass.
    static const char* SystemKey() { return "Software\\Microsoft\\Windows NT\\CurrentVersion"; }

    void SetUp() override
    {
        // A key left by an earlier run would hide the system's record, so each test starts without
        // one. If there is none, the call fails and the result is ignored.
        RegDeleteKeyA(HKEY_CURRENT_USER, kSetupUserKey);
        m_bSystemOwner = Read(HKEY_LOCAL_MACHINE, SystemKey(), "RegisteredOwner", m_strSystemOwner);
        m_bSystemOrganization = Read(HKEY_LOCAL_MACHINE, SystemKey(), "RegisteredOrganization",
                                     m_strSystemOrganization);
    }
    // The framework calls this even after a failed ASSERT in the test body, so the machine's own
    // owner and organisation are put back in that case too.
    void TearDown() override
    {
        RegDeleteKeyA(HKEY_CURRENT_USER, kSetupUserKey);
        Restore("RegisteredOwner", m_bSystemOwner, m_strSystemOwner);
        Restore("RegisteredOrganization", m_bSystemOrganization, m_strSystemOrganization);
    }

    static bool Read(HKEY root, const char* path, const char* name, std::string& value)
    {
        UniqueRegKey key;
        if (RegOpenKeyExA(root, path, 0, KEY_READ, key.put()) != ERROR_SUCCESS)
            return false;
        char data[4096] = {};
        // One byte of the zeroed buffer is held back, so the text ends in a null even if the
        // stored data has none.
        DWORD size = sizeof data - 1, type = 0;
        if (RegQueryValueExA(key.get(), name, nullptr, &type, reinterpret_cast<BYTE*>(data), &size) != ERROR_SUCCESS)
            return false;
        value = data;
        return true;
    }
    // ASSERT macros return from the function they stand in and need it to return void. A failure
    // here therefore ends Write alone, and the calling test carries on.
    static void Write(HKEY root, const char* path, const char* name, const std::string& value)
    {
        UniqueRegKey key;
        ASSERT_EQ(RegCreateKeyExA(root, path, 0, nullptr, 0, KEY_SET_VALUE, nullptr, key.put(), nullptr),
                  ERROR_SUCCESS);
        // The registry stores exactly the bytes it is given, so the closing null is counted: "Org"
        // is written as 4 bytes.
        ASSERT_EQ(RegSetValueExA(key.get(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                                 static_cast<DWORD>(value.size() + 1)),
                  ERROR_SUCCESS);
    }
    void Restore(const char* name, bool existed, const std::string& value)
    {
        // A value that was absent before the test is deleted, not written back empty, because an
        // empty value is a different state from none.
        if (existed) {
            Write(HKEY_LOCAL_MACHINE, SystemKey(), name, value);
        } else {
            UniqueRegKey key;
            if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, SystemKey(), 0, KEY_SET_VALUE, key.put()) == ERROR_SUCCESS)
                RegDeleteValueA(key.get(), name);
        }
    }

    // The flags record whether each value existed, which the strings alone cannot say: an empty
    // string may be an empty value or no value.
    bool m_bSystemOwner = false;
    bool m_bSystemOrganization = false;
    std::string m_strSystemOwner;
    std::string m_strSystemOrganization;
};

TEST_F(RegisteredUserTest, TheSetupsOwnKeyComesFirstAndIsTheSourceOnceItOpens)
{
    // The fallback is given known contents first, so the result does not depend on how the machine
    // was registered.
    Write(HKEY_LOCAL_MACHINE, SystemKey(), "RegisteredOwner", "System Owner");
    Write(HKEY_LOCAL_MACHINE, SystemKey(), "RegisteredOrganization", "System Org");
    // No key of the setup's own: the system's record.
    RegisteredUser user = ReadRegisteredUser(true);
    EXPECT_EQ(user.strOwner, "System Owner");
    EXPECT_EQ(user.strOrganization, "System Org");

    // The setup's key, with one value only: the other stays empty, not the system's.
    Write(HKEY_CURRENT_USER, kSetupUserKey, "RegisteredOwner", Utf8ToAnsi("Иван Петров"));
    user = ReadRegisteredUser(true);
    // The registry holds the name in the ANSI code page while the literals here are UTF-8, hence
    // the conversion on the way in and again on the way out.
    EXPECT_EQ(AnsiToUtf8(user.strOwner), "Иван Петров");
    EXPECT_EQ(user.strOrganization, "");
}

TEST_F(RegisteredUserTest, AValueTooLongForTheBufferLeavesItsFieldEmpty)
{
    // 199 characters and the null take 200 bytes and are read whole. 200 characters need 201 and
    // give an empty field, not a shortened one. The owner still arrives, so one failed value does
    // not spoil the other.
    Write(HKEY_CURRENT_USER, kSetupUserKey, "RegisteredOwner", std::string(199, 'o'));
    Write(HKEY_CURRENT_USER, kSetupUserKey, "RegisteredOrganization", std::string(200, 'g'));
    const RegisteredUser user = ReadRegisteredUser(true);
    EXPECT_EQ(user.strOwner, std::string(199, 'o'));
    EXPECT_EQ(user.strOrganization, "");
}

// Writing cuts at the same length that reading accepts, so a name of 250 characters is kept as its
// first 199 and does not come back empty.
TEST_F(RegisteredUserTest, WritingKeepsTheFirst199CharactersOfEach)
{
    struct {
        std::string owner;
        std::string organization;
        std::string keptOwner;
        std::string keptOrganization;
    } const cases[] = {
        {std::string(250, 'n'), "Org", std::string(199, 'n'), "Org"},
        {"", std::string(199, 'g'), "", std::string(199, 'g')},
        {Utf8ToAnsi("Пётр"), std::string(200, 'g'), Utf8ToAnsi("Пётр"), std::string(199, 'g')},
    };
    for (const auto& c : cases) {
        // Without this, a value that a case failed to write could be answered by the one before
        // it.
        RegDeleteKeyA(HKEY_CURRENT_USER, kSetupUserKey);
        ASSERT_TRUE(WriteRegisteredUser({c.owner, c.organization}));
        std::string owner, organization;
        // The values are first read straight from the registry, since ReadRegisteredUser would
        // show an overlong value as empty and hide what was really stored.
        ASSERT_TRUE(Read(HKEY_CURRENT_USER, kSetupUserKey, "RegisteredOwner", owner));
        ASSERT_TRUE(Read(HKEY_CURRENT_USER, kSetupUserKey, "RegisteredOrganization", organization));
        EXPECT_EQ(owner, c.keptOwner);
        EXPECT_EQ(organization, c.keptOrganization);
        // What is written reads back whole.
        const RegisteredUser back = ReadRegisteredUser(true);
        EXPECT_EQ(back.strOwner, c.keptOwner);
        EXPECT_EQ(back.strOrganization, c.keptOrganization);
    }
}

// The list is in order of preference, the setup's own key before the system's. That first path is
// the same on both platforms; only the fallback differs, with or without "NT" in it.
TEST(RegisteredUserSourcesTest, TheSystemsRecordFollowsThePlatform)
{
    const auto nt = RegisteredUserSources(true);
    const auto win9x = RegisteredUserSources(false);
    ASSERT_EQ(nt.size(), 2u);
    ASSERT_EQ(win9x.size(), 2u);
    EXPECT_EQ(nt[0].hRoot, HKEY_CURRENT_USER);
    EXPECT_STREQ(nt[0].szPath, "Software\\Morvalen\\Setup");
    EXPECT_EQ(nt[1].hRoot, HKEY_LOCAL_MACHINE);
    EXPECT_STREQ(nt[1].szPath, "Software\\Microsoft\\Windows NT\\CurrentVersion");
    EXPECT_STREQ(win9x[0].szPath, "Software\\Morvalen\\Setup");
    EXPECT_STREQ(win9x[1].szPath, "Software\\Microsoft\\Windows\\CurrentVersion");
}

} // namespace
