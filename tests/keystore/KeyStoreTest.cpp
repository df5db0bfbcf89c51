// End to end under Wine: stores made by the real builder (mkstore.exe beside this program) and by
// hand, read by KeyStore through structured storage.
#include <windows.h>
#include <objbase.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/Handles.h"
#include "base/Paths.h"
#include "base/SetupLog.h"
#include "keystore/KeyStore.h"
#include "keystore/StoreFormat.h"
#include "tools/mkstore/StoreBuilder.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Code page 1251: "Сидоров", "сидоров", "пароль".
const std::string kSidorov = "\xD1\xE8\xE4\xEE\xF0\xEE\xE2";
const std::string kSidorovLower = "\xF1\xE8\xE4\xEE\xF0\xEE\xE2";
const std::string kParol = "\xEF\xE0\xF0\xEE\xEB\xFC";
const std::string kLongPassword = "0123456789abcdef0123456789ABCDEF";  // 32 bytes

std::string ExeFolder() { return FolderOfPath(RunningProgramPath()); }

Bytes ReadAll(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

void WriteAll(const std::string& path, const std::string& text) {
    std::ofstream f(path, std::ios::binary);
    f << text;
}

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

size_t CountFiles(const std::string& folder) {
    WIN32_FIND_DATAA data;
    HANDLE h = FindFirstFileA((folder + "\\*").c_str(), &data);
    if (h == INVALID_HANDLE_VALUE) return 0;
    size_t n = 0;
    do {
        if (std::strcmp(data.cFileName, ".") && std::strcmp(data.cFileName, "..")) ++n;
    } while (FindNextFileA(h, &data));
    FindClose(h);
    return n;
}

class TempFolder {
public:
    TempFolder() {
        static int counter = 0;
        char base[MAX_PATH];
        GetTempPathA(MAX_PATH, base);
        m_path = std::string(base) + "kst" + std::to_string(GetCurrentProcessId()) + "_" + std::to_string(++counter);
        CreateDirectoryA(m_path.c_str(), nullptr);
    }
    ~TempFolder() { Remove(m_path); }
    const std::string& Path() const { return m_path; }
    std::string operator/(const std::string& name) const { return m_path + "\\" + name; }

private:
    static void Remove(const std::string& folder) {
        WIN32_FIND_DATAA data;
        HANDLE h = FindFirstFileA((folder + "\\*").c_str(), &data);
        if (h != INVALID_HANDLE_VALUE) {
            do {
                const std::string name = data.cFileName;
                if (name == "." || name == "..") continue;
                const std::string path = folder + "\\" + name;
                if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) Remove(path);
                else DeleteFileA(path.c_str());
            } while (FindNextFileA(h, &data));
            FindClose(h);
        }
        RemoveDirectoryA(folder.c_str());
    }
    std::string m_path;
};

DWORD RunTool(const std::string& args) {
    std::string command = "\"" + ExeFolder() + "\\mkstore.exe\" " + args;
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    UniqueProcessInformation tool;
    if (!CreateOwnedProcess(nullptr, &command[0], FALSE, 0, nullptr, si, tool)) return 0xFFFFFFFF;
    WaitForSingleObject(tool.process(), 60000);
    DWORD code = 0xFFFFFFFE;
    GetExitCodeProcess(tool.process(), &code);
    return code;
}

std::string Hex(uint8_t seed) {
    std::string s;
    char b[3];
    for (int i = 0; i < 38; ++i) {
        std::snprintf(b, sizeof b, "%02x", static_cast<unsigned>((seed * 31 + i * 17) & 0xFF));
        s += b;
    }
    return s;
}

// The users of the shared store, as the list gives them (the list is UTF-8 with a BOM, so the
// Cyrillic user also checks the builder's conversion into code page 1251).
const char kUserList[] =
    "\xEF\xBB\xBF; identifier, password, key file name, key container\n"
    "Ivanov, Secret-1, ivanov.key, %1\n"
    "petrov, \"p@ss, word\", petrov.key, %2\n"
    "Сидоров, пароль, sid.key, %3\n"
    "IVANOV, Other-2, second.key, %4\n"
    "Long, 0123456789abcdef0123456789ABCDEF, long.key, %5\n";

std::string UserList() {
    std::string text = kUserList;
    for (int i = 1; i <= 5; ++i) {
        const std::string mark = "%" + std::to_string(i);
        text.replace(text.find(mark), mark.size(), Hex(static_cast<uint8_t>(i)));
    }
    return text;
}

// The key container of a written key file, deciphered with the user's password.
Bytes OpenContainer(const Bytes& keyFile, const std::string& password) {
    storeformat::KeyFileFields fields;
    GostKey key;
    if (!storeformat::ParseKeyFile(keyFile.data(), keyFile.size(), fields) || !storeformat::MakePasswordKey(password, key))
        return Bytes();
    Bytes container(38);
    GostCfbDecrypt(key, keyFile.data() + fields.nContainerOffset + 38, keyFile.data() + fields.nContainerOffset, 38,
                   container.data());
    return container;
}

Bytes HexBytes(const std::string& hex) {
    Bytes b(38);
    storebuilder::ParseHexContainer(hex, b.data());
    return b;
}

class BuiltStore : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_folder = new TempFolder;
        WriteAll(*s_folder / "users.txt", UserList());
        CreateDirectoryA((*s_folder / "dump").c_str(), nullptr);
        s_rc = RunTool("-allow-duplicates -dump \"" + (*s_folder / "dump") + "\" \"" + (*s_folder / "users.txt") +
                       "\" \"" + (*s_folder / "base.dst") + "\"");
    }
    static void TearDownTestSuite() {
        delete s_folder;
        s_folder = nullptr;
    }
    void SetUp() override { ASSERT_EQ(s_rc, 0u) << "mkstore failed"; }

    static std::string StorePath() { return *s_folder / "base.dst"; }
    static KeyStore Store(const std::string& keyText = "") { return KeyStore(StorePath(), true, keyText, nullptr); }
    static Bytes Dump(int n) { return ReadAll(*s_folder / "dump" + "\\" + std::to_string(n) + ".key"); }

    static TempFolder* s_folder;
    static DWORD s_rc;
};
TempFolder* BuiltStore::s_folder = nullptr;
DWORD BuiltStore::s_rc = 1;

TEST_F(BuiltStore, RightPasswordsAreAccepted) {
    struct Case {
        std::string id, password, keyFile;
    } cases[] = {{"Ivanov", "Secret-1", "ivanov.key"},
                 {"petrov", "p@ss, word", "petrov.key"},
                 {kSidorov, kParol, "sid.key"},
                 {"Long", kLongPassword, "long.key"}};
    const KeyStore store = Store();
    EXPECT_TRUE(store.IsStorePresent());
    for (const Case& c : cases) {
        StoreIdentity identity;
        EXPECT_TRUE(store.CheckIdentity(c.id, c.password, identity)) << c.keyFile;
        EXPECT_EQ(identity.strUserId, c.id);
        EXPECT_EQ(identity.strKeyFile, c.keyFile);
    }
}

TEST_F(BuiltStore, WrongIdentitiesAreRejected) {
    struct Case {
        const char* name;
        std::string id, password;
    } cases[] = {
        {"wrong password", "Ivanov", "Secret-2"},
        {"password in other case", "Ivanov", "secret-1"},
        {"empty password", "Ivanov", ""},
        {"another user's password", "Ivanov", "p@ss, word"},
        {"33-byte password", "Long", kLongPassword + "x"},
        {"31 bytes of the password", "Long", kLongPassword.substr(0, 31)},
        {"duplicate: only the first entry is tried", "IVANOV", "Other-2"},
        {"Cyrillic in other case", kSidorovLower, kParol},
        {"unknown identifier", "Smirnov", "Secret-1"},
        {"empty identifier", "", "Secret-1"},
        {"identifier prefix", "Ivan", "Secret-1"},
    };
    const KeyStore store = Store();
    for (const Case& c : cases) {
        StoreIdentity identity;
        identity.strUserId = "stale";
        EXPECT_FALSE(store.CheckIdentity(c.id, c.password, identity)) << c.name;
        EXPECT_FALSE(identity.IsSet()) << c.name;
        EXPECT_TRUE(identity.strUserId.empty()) << c.name;
    }
}

TEST_F(BuiltStore, LatinCaseIsIgnoredAndTheTypedFormIsKept) {
    const KeyStore store = Store();
    StoreIdentity identity;
    ASSERT_TRUE(store.CheckIdentity("iVaNoV", "Secret-1", identity));
    EXPECT_EQ(identity.strUserId, "iVaNoV");
    EXPECT_EQ(identity.strKeyFile, "ivanov.key");
    TempFolder dest;
    ASSERT_EQ(store.ExtractUserKey(identity, dest.Path()), 0u);
    EXPECT_EQ(ReadAll(dest / "ivanov.key"), Dump(1));
}

TEST_F(BuiltStore, WrittenKeyFileIsTheStoreDecipheredEntry) {
    const KeyStore store = Store();
    struct Case {
        std::string id, password, keyFile;
        int dump;
    } cases[] = {{"Ivanov", "Secret-1", "ivanov.key", 1}, {kSidorov, kParol, "sid.key", 3}, {"Long", kLongPassword, "long.key", 5}};
    for (const Case& c : cases) {
        StoreIdentity identity;
        ASSERT_TRUE(store.CheckIdentity(c.id, c.password, identity));
        TempFolder dest;
        WriteAll(dest / c.keyFile, "an older key file that is replaced");
        ASSERT_EQ(store.ExtractUserKey(identity, dest.Path() + "\\"), 0u);
        const Bytes written = ReadAll(dest / c.keyFile);
        EXPECT_EQ(written, Dump(c.dump)) << c.keyFile;
        EXPECT_EQ(CountFiles(dest.Path()), 1u);
        // What was written still needs the password, and only this user's password.
        EXPECT_TRUE(storeformat::CheckPassword(written.data(), written.size(), c.password));
        EXPECT_FALSE(storeformat::CheckPassword(written.data(), written.size(), "Other-2"));
        storeformat::KeyFileFields fields;
        ASSERT_TRUE(storeformat::ParseKeyFile(written.data(), written.size(), fields));
        const Bytes container = HexBytes(Hex(static_cast<uint8_t>(c.dump)));
        EXPECT_NE(Bytes(written.begin() + fields.nContainerOffset, written.begin() + fields.nContainerOffset + 38),
                  container)
            << "container left in the clear";
        EXPECT_EQ(OpenContainer(written, c.password), container) << "the listed container does not come back";
    }
}

TEST_F(BuiltStore, DuplicateIdentifiersShareAStorageButOnlyTheFirstCounts) {
    // The second "IVANOV" entry's stream exists: asked for directly, ExtractUserKey would write it.
    const KeyStore store = Store();
    StoreIdentity identity{"IVANOV", "second.key"};
    TempFolder dest;
    ASSERT_EQ(store.ExtractUserKey(identity, dest.Path()), 0u);
    EXPECT_EQ(ReadAll(dest / "second.key"), Dump(4));
    // but CheckIdentity never reaches it.
    StoreIdentity checked;
    EXPECT_FALSE(store.CheckIdentity("IVANOV", "Other-2", checked));
    EXPECT_TRUE(store.CheckIdentity("IVANOV", "Secret-1", checked));
    EXPECT_EQ(checked.strKeyFile, "ivanov.key");
}

TEST_F(BuiltStore, OtherStoreKeyReadsNothing) {
    const KeyStore store = Store("not the key this store was made with");
    StoreIdentity identity;
    EXPECT_FALSE(store.CheckIdentity("Ivanov", "Secret-1", identity));
    TempFolder dest;
    EXPECT_EQ(store.ExtractUserKey(StoreIdentity{"Ivanov", "ivanov.key"}, dest.Path()), 0u);
    // The entry is read and deciphered with the wrong key: the output is not the real key file.
    EXPECT_NE(ReadAll(dest / "ivanov.key"), Dump(1));
}

TEST_F(BuiltStore, NoStoreNoCheck) {
    StoreIdentity identity;
    const KeyStore undeclared(StorePath(), false, "", nullptr);
    EXPECT_FALSE(undeclared.IsStorePresent());
    EXPECT_TRUE(undeclared.CheckIdentity("anyone", "anything", identity));
    EXPECT_FALSE(identity.IsSet());
    const KeyStore noFolder("", true, "", nullptr);
    EXPECT_FALSE(noFolder.IsStorePresent());
    EXPECT_TRUE(noFolder.CheckIdentity("anyone", "anything", identity));
    TempFolder dest;
    EXPECT_EQ(undeclared.ExtractUserKey(StoreIdentity{"Ivanov", "ivanov.key"}, dest.Path()), 0u);
    EXPECT_EQ(CountFiles(dest.Path()), 0u);

    TempFolder empty;
    const KeyStore missing(empty / "base.dst", true, "", nullptr);
    EXPECT_FALSE(missing.IsStorePresent());
    EXPECT_FALSE(missing.CheckIdentity("Ivanov", "Secret-1", identity));
    EXPECT_EQ(missing.ExtractUserKey(StoreIdentity{"Ivanov", "ivanov.key"}, dest.Path()), 0u);
    EXPECT_EQ(CountFiles(dest.Path()), 0u);
}

TEST_F(BuiltStore, LockedStoreGivesFalseAndWritesNothing) {
    HANDLE lock = CreateFileA(StorePath().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(lock, INVALID_HANDLE_VALUE);
    const KeyStore store = Store();
    StoreIdentity identity;
    EXPECT_FALSE(store.IsStorePresent());
    EXPECT_FALSE(store.CheckIdentity("Ivanov", "Secret-1", identity));
    TempFolder dest;
    EXPECT_EQ(store.ExtractUserKey(StoreIdentity{"Ivanov", "ivanov.key"}, dest.Path()), 0u);
    EXPECT_EQ(CountFiles(dest.Path()), 0u);
    CloseHandle(lock);

    // Held by an exclusive structured-storage open, as a second setup would hold it.
    IStorage* held = nullptr;
    const std::string path = StorePath();
    const std::wstring wide(path.begin(), path.end());
    ASSERT_EQ(StgOpenStorage(wide.c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, &held), S_OK);
    EXPECT_FALSE(store.CheckIdentity("Ivanov", "Secret-1", identity));
    held->Release();
    EXPECT_TRUE(store.CheckIdentity("Ivanov", "Secret-1", identity));
}

// Another process holds the store open exclusively, as a second setup would.
TEST_F(BuiltStore, StoreHeldByAnotherProcessGivesFalse) {
    const std::string tag = std::to_string(GetCurrentProcessId());
    UniqueHandle held(CreateEventA(nullptr, TRUE, FALSE, ("KeyStoreTestHeld" + tag).c_str()));
    UniqueHandle release(CreateEventA(nullptr, TRUE, FALSE, ("KeyStoreTestRelease" + tag).c_str()));
    std::string command = "\"" + RunningProgramPath() + "\" --hold-store \"" + StorePath() + "\" " + tag;
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    UniqueProcessInformation holder;
    ASSERT_TRUE(CreateOwnedProcess(nullptr, &command[0], FALSE, 0, nullptr, si, holder));
    const bool holding = WaitForSingleObject(held.get(), 30000) == WAIT_OBJECT_0;
    const KeyStore store = Store();
    StoreIdentity identity;
    TempFolder dest;
    const bool present = store.IsStorePresent();
    const bool checked = store.CheckIdentity("Ivanov", "Secret-1", identity);
    const DWORD extracted = store.ExtractUserKey(StoreIdentity{"Ivanov", "ivanov.key"}, dest.Path());
    SetEvent(release.get());
    WaitForSingleObject(holder.process(), 30000);
    DWORD code = 1;
    GetExitCodeProcess(holder.process(), &code);
    ASSERT_TRUE(holding) << "the other process did not open the store";
    EXPECT_EQ(code, 0u);
    EXPECT_FALSE(present);
    EXPECT_FALSE(checked);
    EXPECT_EQ(extracted, 0u);
    EXPECT_EQ(CountFiles(dest.Path()), 0u);
    EXPECT_TRUE(store.CheckIdentity("Ivanov", "Secret-1", identity)) << "the store stays locked after the other process";
}

TEST_F(BuiltStore, UnsafeIdentityWritesNothingOutsideTheDestination) {
    const KeyStore store = Store();
    TempFolder outer;
    const std::string dest = outer / "dest";
    CreateDirectoryA(dest.c_str(), nullptr);
    for (const char* name : {"..\\ivanov.key", "..", "c:ivanov.key", "a/../../x", "", "CON", "NUL.key"}) {
        EXPECT_EQ(store.ExtractUserKey(StoreIdentity{"Ivanov", name}, dest), 0u) << name;
    }
    EXPECT_EQ(CountFiles(outer.Path()), 1u);
    EXPECT_EQ(CountFiles(dest), 0u);
}

TEST_F(BuiltStore, UnwritableDestinationIsAnError) {
    const KeyStore store = Store();
    TempFolder outer;
    const DWORD rc = store.ExtractUserKey(StoreIdentity{"Ivanov", "ivanov.key"}, outer / "missing");
    EXPECT_EQ(rc, static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    EXPECT_NE(store.ExtractUserKey(StoreIdentity{"Ivanov", "ivanov.key"}, ""), 0u);
    // The key file is held open without sharing: the error comes back and nothing is left half written.
    HANDLE busy = CreateFileA((outer / "ivanov.key").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(busy, INVALID_HANDLE_VALUE);
    EXPECT_EQ(store.ExtractUserKey(StoreIdentity{"Ivanov", "ivanov.key"}, outer.Path()),
              static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    CloseHandle(busy);
}

TEST_F(BuiltStore, LogHoldsNoIdentityPasswordOrKeyFileName) {
    TempFolder logFolder;
    const std::string logPath = logFolder / "setup.log";
    {
        SetupLog log;
        ASSERT_TRUE(log.Open(logPath.c_str(), false));
        const KeyStore store(StorePath(), true, "", &log);
        StoreIdentity identity;
        store.CheckIdentity("Ivanov", "Wrong-pw", identity);
        store.CheckIdentity("Smirnov", "Secret-1", identity);
        store.CheckIdentity(kSidorov, kParol, identity);
        ASSERT_TRUE(store.CheckIdentity("Ivanov", "Secret-1", identity));
        TempFolder dest;
        EXPECT_EQ(store.ExtractUserKey(identity, dest.Path()), 0u);
        log.Close();
    }
    const Bytes bytes = ReadAll(logPath);
    const std::string text(bytes.begin(), bytes.end());
    EXPECT_NE(text.find("CheckIdentity"), std::string::npos);
    EXPECT_NE(text.find("ExtractUserKey"), std::string::npos);
    for (const std::string& secret : {std::string("Ivanov"), std::string("ivanov"), std::string("Smirnov"), kSidorov,
                                      kParol, std::string("Secret-1"), std::string("Wrong-pw"), std::string("ivanov.key")})
        EXPECT_EQ(text.find(secret), std::string::npos) << secret;
    // A wrong password and an unknown identifier leave the same trace.
    const std::string rejected = "The identifier or the password is not accepted";
    size_t count = 0;
    for (size_t p = text.find(rejected); p != std::string::npos; p = text.find(rejected, p + 1)) ++count;
    EXPECT_EQ(count, 2u);
}

TEST(StoreKeySetting, BuilderAndReaderShareTheStoreHouseSetting) {
    TempFolder folder;
    WriteAll(folder / "users.txt", "Ivanov, Secret-1, ivanov.key, " + Hex(1) + "\n");
    WriteAll(folder / "setup.inf",
             "[Version]\r\nSignature=\"$Windows NT$\"\r\n\r\n[Settings]\r\nStoreHouse = \"House key, 2026\"\r\n");
    ASSERT_EQ(RunTool("-inf \"" + (folder / "setup.inf") + "\" \"" + (folder / "users.txt") + "\" \"" +
                      (folder / "base.dst") + "\""),
              0u);
    StoreIdentity identity;
    EXPECT_TRUE(KeyStore(folder / "base.dst", true, "House key, 2026", nullptr).CheckIdentity("Ivanov", "Secret-1", identity));
    EXPECT_FALSE(KeyStore(folder / "base.dst", true, "", nullptr).CheckIdentity("Ivanov", "Secret-1", identity));

    ASSERT_EQ(RunTool("-key \"House key, 2026\" \"" + (folder / "users.txt") + "\" \"" + (folder / "other.dst") + "\""), 0u);
    EXPECT_TRUE(KeyStore(folder / "other.dst", true, "House key, 2026", nullptr).CheckIdentity("Ivanov", "Secret-1", identity));

    // An empty StoreHouse value means the default store key.
    WriteAll(folder / "empty.inf", "[Version]\r\nSignature=\"$Windows NT$\"\r\n\r\n[Settings]\r\nStoreHouse=\r\n");
    ASSERT_EQ(RunTool("-inf \"" + (folder / "empty.inf") + "\" \"" + (folder / "users.txt") + "\" \"" +
                      (folder / "default.dst") + "\""),
              0u);
    EXPECT_TRUE(KeyStore(folder / "default.dst", true, "", nullptr).CheckIdentity("Ivanov", "Secret-1", identity));

    // So does a line without "=": SetupAPI gives the key itself as field 1.
    WriteAll(folder / "bare.inf", "[Version]\r\nSignature=\"$Windows NT$\"\r\n\r\n[Settings]\r\nStoreHouse\r\n");
    ASSERT_EQ(RunTool("-inf \"" + (folder / "bare.inf") + "\" \"" + (folder / "users.txt") + "\" \"" +
                      (folder / "bare.dst") + "\""),
              0u);
    EXPECT_TRUE(KeyStore(folder / "bare.dst", true, "StoreHouse", nullptr).CheckIdentity("Ivanov", "Secret-1", identity));
    EXPECT_TRUE(KeyStore(folder / "bare.dst", true, "", nullptr).CheckIdentity("Ivanov", "Secret-1", identity));
}

TEST(StoreBuilderTool, RejectsBadLists) {
    TempFolder folder;
    struct Case {
        const char* name;
        std::string list;
    } cases[] = {
        {"duplicate without -allow-duplicates", "a, p1, a.key, " + Hex(1) + "\nA, p2, b.key, " + Hex(2) + "\n"},
        {"key file name with a path", "a, p1, ..\\a.key, " + Hex(1) + "\n"},
        {"key file name with a colon", "a, p1, c:a.key, " + Hex(1) + "\n"},
        {"16-character identifier", "ABCDEFGHIJKLMNOP, p1, a.key, " + Hex(1) + "\n"},
        {"33-byte password", "a, " + std::string(33, 'p') + ", a.key, " + Hex(1) + "\n"},
        {"empty password", "a, , a.key, " + Hex(1) + "\n"},
        {"short container", "a, p1, a.key, 0011\n"},
        {"three fields", "a, p1, a.key\n"},
        {"no users", "; nothing\n"},
    };
    for (const Case& c : cases) {
        WriteAll(folder / "users.txt", c.list);
        EXPECT_NE(RunTool("\"" + (folder / "users.txt") + "\" \"" + (folder / "base.dst") + "\""), 0u) << c.name;
        EXPECT_FALSE(Exists(folder / "base.dst")) << c.name;
    }
}

// --- Stores made element by element, with one fault each.
struct Element {
    std::string storage, stream;  // storage empty: in the root
    Bytes bytes;                  // the stream exactly as stored
};

bool MakeCompoundFile(const std::string& path, const std::vector<Element>& elements) {
    IStorage* root = nullptr;
    const std::wstring wpath(path.begin(), path.end());
    if (FAILED(StgCreateDocfile(wpath.c_str(), STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, &root))) return false;
    bool ok = true;
    for (const Element& e : elements) {
        IStorage* parent = root;
        IStorage* sub = nullptr;
        if (!e.storage.empty()) {
            const std::wstring ws(e.storage.begin(), e.storage.end());
            if (FAILED(root->OpenStorage(ws.c_str(), nullptr, STGM_READWRITE | STGM_SHARE_EXCLUSIVE, nullptr, 0, &sub)) &&
                FAILED(root->CreateStorage(ws.c_str(), STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, &sub))) {
                ok = false;
                break;
            }
            parent = sub;
        }
        IStream* stream = nullptr;
        const std::wstring wn(e.stream.begin(), e.stream.end());
        if (SUCCEEDED(parent->CreateStream(wn.c_str(), STGM_WRITE | STGM_SHARE_EXCLUSIVE, 0, 0, &stream))) {
            ULONG written = 0;
            if (!e.bytes.empty()) ok = SUCCEEDED(stream->Write(e.bytes.data(), static_cast<ULONG>(e.bytes.size()), &written));
            stream->Release();
        } else {
            ok = false;
        }
        if (sub) sub->Release();
        if (!ok) break;
    }
    root->Commit(STGC_DEFAULT);
    root->Release();
    return ok;
}

Bytes Enciphered(Bytes plain) {
    const storeformat::StoreKey key = storeformat::MakeStoreKey("");
    storeformat::EncipherWithStoreKey(key, plain.data(), plain.size());
    return plain;
}

Bytes ValueStream(const Bytes& value) { return storebuilder::MakeValueStream(value.data(), value.size()); }

Bytes Directory(const std::vector<std::pair<std::string, std::string>>& records) {
    std::vector<uint8_t> d;
    for (const auto& r : records) storebuilder::AppendDirectoryRecord(r.first, r.second, d);
    return d;
}

Bytes GoodKeyFile() {
    uint8_t container[38];
    storebuilder::ParseHexContainer(Hex(7), container);
    const uint8_t synchro[8] = {8, 7, 6, 5, 4, 3, 2, 1};
    storeformat::SecretBytes keyFile;
    storebuilder::BuildKeyFile("pw", container, synchro, keyFile);
    return Bytes(keyFile.data(), keyFile.data() + keyFile.size());
}

Bytes Truncated(Bytes b, size_t by) {
    b.resize(b.size() - by);
    return b;
}

Bytes WithLength(Bytes stream, uint32_t length) {
    for (int i = 0; i < 4; ++i) stream[i] = static_cast<uint8_t>(length >> (8 * i));
    return stream;
}

TEST(HandMadeStore, TheGoodOneOpensAndEachFaultGivesFalse) {
    const Bytes dir = Enciphered(Directory({{"user", "u.key"}}));
    const Bytes keyFile = Enciphered(GoodKeyFile());
    const Element goodDir{"", "MorvalenStgBase", ValueStream(dir)};
    const Element goodKey{"user", "u.key", ValueStream(keyFile)};
    Bytes dirWhole = {0xFF, 0xFF, 0xFF, 0xFF};  // the whole-stream form: the header is part of the value
    dirWhole.insert(dirWhole.end(), dir.begin(), dir.end());
    Bytes dirPadded = ValueStream(dir);
    dirPadded.push_back(0);
    struct Case {
        const char* name;
        std::vector<Element> elements;
        bool accepted;
    } cases[] = {
        {"good", {goodDir, goodKey}, true},
        {"good, more bytes after the values", {{"", "MorvalenStgBase", dirPadded}, goodKey}, true},
        {"no directory stream", {goodKey}, false},
        {"directory header of 3 bytes", {{"", "MorvalenStgBase", {1, 0, 0}}, goodKey}, false},
        {"directory length beyond the stream", {{"", "MorvalenStgBase", WithLength(ValueStream(dir), 33)}, goodKey}, false},
        {"directory truncated", {{"", "MorvalenStgBase", Truncated(ValueStream(dir), 1)}, goodKey}, false},
        {"directory of 31 bytes", {{"", "MorvalenStgBase", ValueStream(Truncated(dir, 1))}, goodKey}, false},
        {"empty directory", {{"", "MorvalenStgBase", {}}, goodKey}, false},
        {"directory in the whole-stream form is 36 bytes", {{"", "MorvalenStgBase", dirWhole}, goodKey}, false},
        {"identifier without its zero", {{"", "MorvalenStgBase", ValueStream(Enciphered(Bytes(32, 'u')))}, goodKey}, false},
        {"user storage missing", {goodDir, {"other", "u.key", ValueStream(keyFile)}}, false},
        {"key file stream missing", {goodDir, {"user", "v.key", ValueStream(keyFile)}}, false},
        {"key file header of 2 bytes", {goodDir, {"user", "u.key", {5, 0}}}, false},
        {"key file length beyond the stream", {goodDir, {"user", "u.key", WithLength(ValueStream(keyFile), 200)}}, false},
        {"key file truncated", {goodDir, {"user", "u.key", ValueStream(Truncated(keyFile, 3))}}, false},
        {"key file not enciphered", {goodDir, {"user", "u.key", ValueStream(GoodKeyFile())}}, false},
        {"key file name \"..\"", {{"", "MorvalenStgBase", ValueStream(Enciphered(Directory({{"user", ".."}})))}, {"user", "..", ValueStream(keyFile)}}, false},
    };
    for (const Case& c : cases) {
        TempFolder folder;
        ASSERT_TRUE(MakeCompoundFile(folder / "base.dst", c.elements)) << c.name;
        StoreIdentity identity;
        EXPECT_EQ(KeyStore(folder / "base.dst", true, "", nullptr).CheckIdentity("user", "pw", identity), c.accepted)
            << c.name;
    }
}

TEST(HandMadeStore, NotACompoundFile) {
    TempFolder folder;
    WriteAll(folder / "base.dst", "this is not a compound file, just text that is long enough to be read");
    const KeyStore store(folder / "base.dst", true, "", nullptr);
    StoreIdentity identity;
    EXPECT_FALSE(store.IsStorePresent());
    EXPECT_FALSE(store.CheckIdentity("user", "pw", identity));
    TempFolder dest;
    EXPECT_EQ(store.ExtractUserKey(StoreIdentity{"user", "u.key"}, dest.Path()), 0u);
    EXPECT_EQ(CountFiles(dest.Path()), 0u);
    WriteAll(folder / "base.dst", "");
    EXPECT_FALSE(store.CheckIdentity("user", "pw", identity));
}

TEST(HandMadeStore, DamagedEntryIsNotWritten) {
    TempFolder folder;
    const Bytes dir = Enciphered(Directory({{"user", "u.key"}}));
    ASSERT_TRUE(MakeCompoundFile(folder / "base.dst", {{"", "MorvalenStgBase", ValueStream(dir)},
                                                       {"user", "u.key", WithLength(ValueStream(Enciphered(GoodKeyFile())), 999)}}));
    TempFolder dest;
    EXPECT_EQ(KeyStore(folder / "base.dst", true, "", nullptr).ExtractUserKey(StoreIdentity{"user", "u.key"}, dest.Path()), 0u);
    EXPECT_EQ(CountFiles(dest.Path()), 0u);
}

// The sample product's store must open with the users its list names, with this build's constants.
TEST(SampleStore, EveryListedUserGetsTheListedContainer) {
    std::string folder = std::string("Z:") + KEYSTORE_SAMPLE_DIR;
    for (char& c : folder)
        if (c == '/') c = '\\';
    const Bytes raw = ReadAll(folder + "\\base-users.txt");
    ASSERT_FALSE(raw.empty());
    std::string utf8(raw.begin() + 3, raw.end());  // after the BOM
    std::wstring wide(utf8.size(), L'\0');
    wide.resize(MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), &wide[0], static_cast<int>(wide.size())));
    std::string ansi(wide.size() * 2, '\0');
    ansi.resize(WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), &ansi[0], static_cast<int>(ansi.size()), nullptr, nullptr));
    std::vector<storebuilder::UserEntry> users;
    std::string error;
    ASSERT_TRUE(storebuilder::ParseUserList(ansi, users, error)) << error;
    ASSERT_GE(users.size(), 2u);
    const KeyStore store(folder + "\\base.dst", true, "", nullptr);
    ASSERT_TRUE(store.IsStorePresent());
    for (const auto& user : users) {
        StoreIdentity identity;
        EXPECT_FALSE(store.CheckIdentity(user.strIdentifier, user.strPassword + "x", identity));
        ASSERT_TRUE(store.CheckIdentity(user.strIdentifier, user.strPassword, identity)) << user.nLine;
        EXPECT_EQ(identity.strKeyFile, user.strKeyFile);
        TempFolder dest;
        ASSERT_EQ(store.ExtractUserKey(identity, dest.Path()), 0u);
        EXPECT_EQ(OpenContainer(ReadAll(dest / user.strKeyFile), user.strPassword), HexBytes(user.strContainer));
    }
}

TEST(StoreLocation, FolderOfTheExtractorOrTheSource) {
    EXPECT_EQ(KeyStore::StoreFilePath(3, "D:\\dist\\product.exe", "C:\\Temp\\stt1"), "D:\\dist\\base.dst");
    EXPECT_EQ(KeyStore::StoreFilePath(2, "D:\\dist\\product.exe", "C:\\src"), "C:\\src\\base.dst");
    EXPECT_EQ(KeyStore::StoreFilePath(1, "", "C:\\src\\"), "C:\\src\\base.dst");
    EXPECT_EQ(KeyStore::StoreFilePath(1, "", ""), "");
    EXPECT_EQ(KeyStore::StoreFilePath(3, "product.exe", "C:\\src"), "");
}

}  // namespace

// "--hold-store <path> <tag>": holds the store open exclusively for StoreHeldByAnotherProcessGivesFalse.
int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--hold-store") == 0) {
        const std::string path = argv[2], tag = argv[3];
        const std::wstring wide(path.begin(), path.end());
        IStorage* storage = nullptr;
        if (FAILED(StgOpenStorage(wide.c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, &storage))) return 2;
        HANDLE held = OpenEventA(EVENT_MODIFY_STATE, FALSE, ("KeyStoreTestHeld" + tag).c_str());
        HANDLE release = OpenEventA(SYNCHRONIZE, FALSE, ("KeyStoreTestRelease" + tag).c_str());
        if (!held || !release) return 3;
        SetEvent(held);
        WaitForSingleObject(release, 30000);
        storage->Release();
        return 0;
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
