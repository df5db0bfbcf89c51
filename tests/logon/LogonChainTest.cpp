/*
 * Tests how the loader is taken out of the Winlogon GINA chain and the previous GINA put back. The
 * plain rules are checked first by tables of names and Windows versions. The fixture tests then
 * write GinaDLL and PrevGina to the machine's own registry, run LogonChain on a scratch "system"
 * folder, and read the outcome from the registry, the folder and the log. The fixture saves both
 * values before a test and restores them after it, so a test that writes them belongs under that
 * fixture. The process needs write access to HKEY_LOCAL_MACHINE.
 */
#include "integration/LogonChain.h"

#include "base/SetupLog.h"
#include "e2esupport/Registry.h"
#include "e2esupport/ScratchFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace {

using e2e::ReadRegistryString;
using e2e::RegistryValueExists;

// Winlogon's real key, not a copy for tests: up to Windows XP and Server 2003 its GinaDLL value
// names the DLL loaded for logon.
const char kWinlogon[] = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon";
const char kProduct[] = "SOFTWARE\\Morvalen\\IP-Kov";

// The whole name is compared and case is ignored. The loader has two names, one with an underscore
// and one with a hyphen. A missing extension, quotes, a trailing blank or a full path each make a
// name foreign, even around a known file.
TEST(LogonChainRules, NamesAreTheLoaderTheSystemsOrForeign)
{
    struct Case {
        const char* name;
        GinaKind kind;
    } cases[] = {
        {"load_kov.dll", GinaKind::kLoader}, {"LOAD-KOV.DLL", GinaKind::kLoader},
        {"Load_Kov.Dll", GinaKind::kLoader}, {"msgina.dll", GinaKind::kSystem},
        {"MsGina.DLL", GinaKind::kSystem},   {"othergina.dll", GinaKind::kForeign},
        {"load_kov", GinaKind::kForeign},    {"\"load_kov.dll\"", GinaKind::kForeign},
        {"msgina.dll ", GinaKind::kForeign}, {"C:\\Windows\\system32\\msgina.dll", GinaKind::kForeign},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ClassifyGina(c.name), c.kind) << c.name;
}

// The current GINA decides first. Behind the loader the recorded name comes back, or msgina.dll if
// none is recorded. If the system's GINA is current, the record is ignored: "msgina.dll" with
// "othergina.dll" still gives msgina.dll. For a foreign GINA nullopt means that there is nothing
// to put back.
TEST(LogonChainRules, WhatTakingTheLoaderOutPutsBack)
{
    struct Case {
        const char* current;
        const char* previous;
        std::optional<std::string> restored;
    } cases[] = {
        {"load_kov.dll", "othergina.dll", std::string("othergina.dll")},
        {"LOAD-KOV.DLL", "msgina.dll", std::string("msgina.dll")},
        // Nothing recorded behind the loader: the system's own.
        {"load-kov.dll", "", std::string("msgina.dll")},
        {"msgina.dll", "othergina.dll", std::string("msgina.dll")},
        {"MSGINA.DLL", "", std::string("msgina.dll")},
        {"othergina.dll", "msgina.dll", std::nullopt},
        {"othergina.dll", "", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GinaToRestore(c.current, c.previous), c.restored) << c.current << " / " << c.previous;
}

// Both numbers count: 5.0 shares its major version with XP, and 6.1 its minor version, yet neither
// deletes the value.
TEST(LogonChainRules, OnlyXpAnd2003RestoreTheSystemsGinaByDeletingTheValue)
{
    struct Case {
        unsigned long major, minor;
        bool deletes;
    } cases[] = {{4, 0, false}, {5, 0, false}, {5, 1, true}, {5, 2, true}, {6, 0, false}, {6, 1, true}};
    for (const Case& c : cases)
        EXPECT_EQ(RestoresSystemGinaByDeletion(c.major, c.minor), c.deletes) << c.major << "." << c.minor;
}

// Quotes go only as a pair. A lone quote is the first and the last character at once, so it must
// stay, while two quotes with nothing between them give an empty name.
TEST(LogonChainRules, QuotesAroundANameGo)
{
    EXPECT_EQ(UnquotedGinaName("\"other.dll\""), "other.dll");
    EXPECT_EQ(UnquotedGinaName("other.dll"), "other.dll");
    EXPECT_EQ(UnquotedGinaName("\"other.dll"), "\"other.dll");
    EXPECT_EQ(UnquotedGinaName("\""), "\"");
    EXPECT_EQ(UnquotedGinaName("\"\""), "");
}

// A value before a case: absent, or its type and bytes.
struct Value {
    // The defaults describe an absent value, which is what Absent() returns; Put() then deletes
    // instead of writing.
    bool bPresent = false;
    DWORD dwType = REG_SZ;
    std::string strData; // as stored, with its zero for a string
};
// Splits at each CRLF and drops whatever follows the last one: "a\r\nb" gives only "a". An
// unfinished log line can therefore never satisfy a case.
std::vector<std::string> LinesOf(const std::string& text)
{
    std::vector<std::string> lines;
    size_t at = 0;
    for (size_t end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2)
        lines.push_back(text.substr(at, end - at));
    return lines;
}

Value Absent() { return Value{}; }
// Adds the terminating zero that a REG_SZ value is stored with. Text("") is thus one zero byte,
// which is not the same as Typed(REG_SZ, "") with no bytes at all.
Value Text(const std::string& text) { return Value{true, REG_SZ, text + std::string(1, '\0')}; }
// Stores the bytes as given and adds no zero, for values of other types or strings without their
// end.
Value Typed(DWORD type, const std::string& bytes) { return Value{true, type, bytes}; }

// Brings one value under HKEY_LOCAL_MACHINE into the state a case starts from, whatever the case
// before it left there.
void Put(const char* key, const char* name, const Value& value)
{
    HKEY handle = nullptr;
    // Creates the key if it is missing, so a case doesn't depend on the product being installed.
    // KEY_SET_VALUE is enough both to write and to delete a value.
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, key, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &handle, nullptr),
              ERROR_SUCCESS);
    // The size counts the terminating zero that Text() added. The result of the deletion is not
    // checked, because a value that is already gone is the state wanted.
    if (value.bPresent)
        EXPECT_EQ(RegSetValueExA(handle, name, 0, value.dwType, reinterpret_cast<const BYTE*>(value.strData.data()),
                                 static_cast<DWORD>(value.strData.size())),
                  ERROR_SUCCESS);
    else
        RegDeleteValueA(handle, name);
    RegCloseKey(handle);
}

class LogonChainTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Both values are saved before the first ASSERT. GoogleTest calls TearDown even when SetUp
        // fails, and TearDown would then restore from values that were never read.
        m_savedGina = LogonChain::SaveValue(kWinlogon, "GinaDLL");
        m_savedPrev = LogonChain::SaveValue(kProduct, "PrevGina");
        ASSERT_TRUE(m_folder.CreateFolder("system"));
        ASSERT_TRUE(m_log.Open(m_folder.PathOf("setup.log").c_str(), false));
    }
    void TearDown() override
    {
        m_log.Close();
        LogonChain::RestoreValue(kWinlogon, "GinaDLL", m_savedGina);
        LogonChain::RestoreValue(kProduct, "PrevGina", m_savedPrev);
    }

    // The Windows version is an argument, not asked of the machine, so the rules for NT 4.0, 2000
    // and XP can all be tested on one system. The folder is the scratch one, which keeps the real
    // system folder out of the tests.
    LogonChain Chain(unsigned long major, unsigned long minor)
    {
        return LogonChain(m_log, major, minor, m_folder.PathOf("system"));
    }
    std::string System(const std::string& name) const { return m_folder.PathOf("system\\" + name); }
    // Reads the log from disk while m_log still has it open. A log that can't be read counts as
    // empty.
    std::string Log() const { return m_folder.ReadBytes("setup.log").value_or(""); }

    // Declared first and so destroyed last, after the log whose file lies in this folder.
    e2e::ScratchFolder m_folder{"logon"};
    SetupLog m_log;
    SavedRegistryValue m_savedGina;
    SavedRegistryValue m_savedPrev;
};

// Each row sets both registry values and the files in the system folder, removes the chain once,
// and checks the final GinaDLL and the log. A previous GINA must exist there as a file, or
// msgina.dll takes its place with a warning; msgina.dll itself is accepted without a file.
TEST_F(LogonChainTest, RemovingTheChainPutsThePreviousGinaBack)
{
    struct Case {
        const char* name;
        unsigned long major, minor;
        Value gina, prev;
        std::vector<const char*> systemFiles;
        std::optional<std::string> ginaAfter; // nullopt: no GinaDLL value
        std::vector<const char*> logLines;    // in this order, each on a line of its own
        // Looked for as a piece of text anywhere in the case's log, whereas logLines must match
        // whole lines.
        std::vector<const char*> notLogged;
    } cases[] = {
        {"the loader before another GINA",
         5, 1, Text("load_kov.dll"), Text("othergina.dll"), {"othergina.dll", "load_kov.dll"},
         std::string("othergina.dll"),
         {"RemoveGina", "  PrevGina = \"othergina.dll\"", "  GinaDLL  = \"load_kov.dll\"",
          "  Gina remove operation succeed, regkeys after processing:", "  PrevGina = (none)",
          "  GinaDLL  = \"othergina.dll\""},
         {"Restore FUS", "Warning"}},
        {"the loader's other name before the system's GINA on XP",
         5, 1, Text("LOAD-KOV.DLL"), Text("msgina.dll"), {}, std::nullopt,
         {"  GinaDLL  = \"LOAD-KOV.DLL\"", "  Restore FUS", "  GinaDLL  = \"msgina.dll\""}, {"Warning"}},
        {"the same on Windows 2000", 5, 0, Text("LOAD-KOV.DLL"), Text("msgina.dll"), {}, std::string("msgina.dll"),
         {"  GinaDLL  = \"msgina.dll\""}, {"Restore FUS"}},
        {"the same on NT 4.0", 4, 0, Text("load-kov.dll"), Text("msgina.dll"), {}, std::string("msgina.dll"), {},
         {"Restore FUS"}},
        {"no GinaDLL at all on XP", 5, 1, Absent(), Absent(), {}, std::nullopt,
         {"  PrevGina = (none)", "  GinaDLL  = \"msgina.dll\""}, {"Restore FUS"}},
        {"an empty GinaDLL on XP is the system's GINA", 5, 1, Text(""), Absent(), {}, std::nullopt,
         {"  Restore FUS"}, {}},
        {"a foreign GINA stays", 5, 1, Text("othergina.dll"), Text("msgina.dll"), {"othergina.dll"},
         std::string("othergina.dll"), {"  PrevGina = \"msgina.dll\"", "  GinaDLL  = \"othergina.dll\""},
         {"Restore FUS"}},
        {"an empty PrevGina is none", 5, 0, Text("load_kov.dll"), Text(""), {}, std::string("msgina.dll"),
         {"  PrevGina = (none)"}, {"Warning"}},
        {"a PrevGina that is no string is none", 5, 0, Text("load_kov.dll"), Typed(REG_DWORD, std::string(4, '\1')),
         {}, std::string("msgina.dll"), {"  PrevGina = (none)"}, {"Warning"}},
        {"a previous GINA whose file is missing", 5, 0, Text("load_kov.dll"), Text("gone.dll"), {},
         std::string("msgina.dll"),
         {"  PrevGina = \"gone.dll\"", "  Warning : gina \"gone.dll\" not exist!",
          "  assign default value - \"msgina.dll\"."},
         {}},
        {"a quoted previous GINA is looked for without its quotes", 5, 0, Text("load_kov.dll"),
         Text("\"othergina.dll\""), {"othergina.dll"}, std::string("\"othergina.dll\""), {}, {"Warning"}},
        {"a previous GINA that is a folder is missing", 5, 0, Text("load_kov.dll"), Text("sub"), {"sub\\x.dll"},
         std::string("msgina.dll"), {"  Warning : gina \"sub\" not exist!"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The folder is built anew for each row. An othergina.dll left by an earlier row would
        // otherwise pass for a previous GINA that exists.
        e2e::RemoveFolderTree(m_folder.PathOf("system"));
        ASSERT_TRUE(m_folder.CreateFolder("system"));
        for (const char* file : c.systemFiles)
            ASSERT_TRUE(m_folder.WriteBytes(std::string("system\\") + file, "gina"));
        Put(kWinlogon, "GinaDLL", c.gina);
        Put(kProduct, "PrevGina", c.prev);
        // All rows write to one log, so the checks below look only at what is added from here on.
        const size_t logStart = Log().size();

        EXPECT_TRUE(Chain(c.major, c.minor).RemoveGinaChain());

        EXPECT_EQ(ReadRegistryString(HKEY_LOCAL_MACHINE, kWinlogon, "GinaDLL"), c.ginaAfter);
        // On XP the system's GINA comes back by deletion, so the nullopt expected there has to
        // mean that the value is gone, not just that no string was read.
        EXPECT_EQ(RegistryValueExists(HKEY_LOCAL_MACHINE, kWinlogon, "GinaDLL"), c.ginaAfter.has_value());
        // The record goes in every row, even where a foreign GINA stays in place.
        EXPECT_FALSE(RegistryValueExists(HKEY_LOCAL_MACHINE, kProduct, "PrevGina"));
        std::string log = Log().substr(logStart);
        const std::vector<std::string> lines = LinesOf(log);
        auto from = lines.begin();
        for (const char* line : c.logLines) {
            // The search goes on from the line after the last match, so the lines must come in
            // order but others may stand between them. In the second row "LOAD-KOV.DLL" must come
            // before "Restore FUS" and that before "msgina.dll", which the log names although the
            // value was deleted.
            from = std::find(from, lines.end(), line);
            // Must end the test here: stepping past end() in the next line would be undefined.
            ASSERT_NE(from, lines.end()) << line << "\n" << log;
            ++from;
        }
        for (const char* text : c.notLogged)
            EXPECT_EQ(log.find(text), std::string::npos) << text << "\n" << log;
    }
}

// With the callback's consent both loader files are deleted, and the previous GINA's file stays.
TEST_F(LogonChainTest, TheLoaderFilesGoUnderBothNamesAndEachIsLogged)
{
    ASSERT_TRUE(m_folder.WriteBytes("system\\load_kov.dll", "loader"));
    // The hyphen makes this a second file. Its capitals don't matter, since Windows finds it as
    // load-kov.dll too.
    ASSERT_TRUE(m_folder.WriteBytes("system\\LOAD-KOV.DLL", "loader"));
    ASSERT_TRUE(m_folder.WriteBytes("system\\other.dll", "other"));
    Put(kWinlogon, "GinaDLL", Text("load_kov.dll"));
    Put(kProduct, "PrevGina", Text("other.dll"));
    std::vector<std::string> handed;
    // The callback gets the full path of each loader file, and its answer decides whether the file
    // may be deleted. The paths are collected to check their order and spelling.
    EXPECT_TRUE(Chain(5, 1).RemoveGinaChain([&](const std::string& file) {
        handed.push_back(file);
        return true;
    }));
    EXPECT_EQ(handed, (std::vector<std::string>{System("load_kov.dll"), System("load-kov.dll")}));
    EXPECT_EQ(GetFileAttributesA(System("load_kov.dll").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetFileAttributesA(System("load-kov.dll").c_str()), INVALID_FILE_ATTRIBUTES);
    // GinaDLL names this file again after the removal, so it has to survive.
    EXPECT_NE(GetFileAttributesA(System("other.dll").c_str()), INVALID_FILE_ATTRIBUTES);
    std::string log = Log();
    EXPECT_NE(log.find("  Deleting GINA - " + System("load_kov.dll") + "\r\n   result - 1\r\n"), std::string::npos)
        << log;
    EXPECT_NE(log.find("  Deleting GINA - " + System("load-kov.dll") + "\r\n   result - 1\r\n"), std::string::npos)
        << log;
}

// Two ways to get result 0: load_kov.dll exists but the callback refuses it, and load-kov.dll was
// never there. Neither makes RemoveGinaChain fail.
TEST_F(LogonChainTest, ALoaderFileThatMayNotGoOrIsMissingStaysWithResultZero)
{
    ASSERT_TRUE(m_folder.WriteBytes("system\\load_kov.dll", "loader"));
    // The loader isn't in the chain here, yet its files are still tried.
    Put(kWinlogon, "GinaDLL", Text("msgina.dll"));
    EXPECT_TRUE(Chain(5, 0).RemoveGinaChain([](const std::string&) { return false; }));
    EXPECT_NE(GetFileAttributesA(System("load_kov.dll").c_str()), INVALID_FILE_ATTRIBUTES);
    std::string log = Log();
    EXPECT_NE(log.find("  Deleting GINA - " + System("load_kov.dll") + "\r\n   result - 0\r\n"), std::string::npos)
        << log;
    EXPECT_NE(log.find("  Deleting GINA - " + System("load-kov.dll") + "\r\n   result - 0\r\n"), std::string::npos)
        << log;
}

TEST_F(LogonChainTest, WithoutASystemFolderNoFileIsTouchedAndNoNameChecked)
{
    ASSERT_TRUE(m_folder.WriteBytes("system\\load_kov.dll", "loader"));
    Put(kWinlogon, "GinaDLL", Text("load_kov.dll"));
    Put(kProduct, "PrevGina", Text("nowhere.dll"));
    // With an empty folder name there is nowhere to look for nowhere.dll, so it is put back
    // unchecked. With a folder, a missing file such as gone.dll in the table above gives
    // msgina.dll instead.
    LogonChain chain(m_log, 5, 0, "");
    EXPECT_TRUE(chain.RemoveGinaChain());
    EXPECT_EQ(ReadRegistryString(HKEY_LOCAL_MACHINE, kWinlogon, "GinaDLL"), std::string("nowhere.dll"));
    EXPECT_EQ(Log().find("Deleting GINA"), std::string::npos) << Log();
}

// True needs both a foreign name in GinaDLL and a PrevGina that is absent or empty. A GinaDLL that
// is no string, like the DWORD in the last row, counts as no foreign GINA.
TEST_F(LogonChainTest, AForeignGinaIsReportedOnlyWithoutAPreviousOne)
{
    struct Case {
        Value gina, prev;
        bool foreign;
    } cases[] = {
        {Text("othergina.dll"), Absent(), true},
        {Text("othergina.dll"), Text(""), true},
        {Text("othergina.dll"), Text("msgina.dll"), false},
        {Text("load_kov.dll"), Absent(), false},
        {Text("MSGINA.DLL"), Absent(), false},
        {Absent(), Absent(), false},
        {Typed(REG_DWORD, std::string(4, '\0')), Absent(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gina.strData + " / " + c.prev.strData);
        Put(kWinlogon, "GinaDLL", c.gina);
        Put(kProduct, "PrevGina", c.prev);
        EXPECT_EQ(Chain(5, 1).CheckForeignGina(), c.foreign);
    }
}

// ReadPrevGina also changes the registry: a value that gives no name is deleted on the spot and
// read as "". Only REG_SZ counts, so even a REG_EXPAND_SZ holding "x.dll" goes.
TEST_F(LogonChainTest, APreviousGinaThatNamesNothingIsDeletedWhenRead)
{
    for (const Value& value : {Text(""), Typed(REG_EXPAND_SZ, std::string("x.dll\0", 6)),
                               Typed(REG_BINARY, std::string("\x01\x02", 2)), Typed(REG_SZ, std::string())}) {
        Put(kProduct, "PrevGina", value);
        EXPECT_EQ(Chain(5, 1).ReadPrevGina(), "");
        EXPECT_FALSE(RegistryValueExists(HKEY_LOCAL_MACHINE, kProduct, "PrevGina"));
    }
    // The counterpart: a usable name is returned and its value stays.
    Put(kProduct, "PrevGina", Text("other.dll"));
    EXPECT_EQ(Chain(5, 1).ReadPrevGina(), "other.dll");
    EXPECT_TRUE(RegistryValueExists(HKEY_LOCAL_MACHINE, kProduct, "PrevGina"));
}

TEST_F(LogonChainTest, ASavedValueComesBackByteForByte)
{
    // The three kinds of state to restore: no value, a string, and bytes with a zero at the front
    // that would be lost if they were handled as C text.
    for (const Value& value : {Absent(), Text("load_kov.dll"), Typed(REG_BINARY, std::string("\0\1\2", 3))}) {
        Put(kWinlogon, "GinaDLL", value);
        SavedRegistryValue saved = LogonChain::SaveValue(kWinlogon, "GinaDLL");
        // Overwrites the value so that the restore has work to do. For the absent case it must
        // delete what is written here.
        Put(kWinlogon, "GinaDLL", Text("changed.dll"));
        EXPECT_EQ(LogonChain::RestoreValue(kWinlogon, "GinaDLL", saved), ERROR_SUCCESS);
        SavedRegistryValue now = LogonChain::SaveValue(kWinlogon, "GinaDLL");
        EXPECT_EQ(now.bExisted, value.bPresent);
        // An absent value has no type or bytes to compare.
        if (value.bPresent) {
            EXPECT_EQ(now.dwType, value.dwType);
            EXPECT_EQ(now.strData, value.strData);
        }
    }
}

} // namespace
