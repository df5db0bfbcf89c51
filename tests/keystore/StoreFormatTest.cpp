// The pure rules of "base.dst": value streams, directory records, names, tags and the password
// check, each with a table of damaged inputs.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "keystore/StoreFormat.h"
#include "tools/mkstore/StoreBuilder.h"

namespace {

using Bytes = std::vector<uint8_t>;
using namespace storeformat;

// Low byte first, since each cast keeps the lowest 8 bits of the shifted value: Le32(5) gives 05
// 00 00 00.
Bytes Le32(uint32_t v) { return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}; }
// The first argument is taken by value and extended, so fixtures such as keyFile or two can be
// passed in and stay unchanged.
Bytes Cat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
// Copies exactly size() bytes with no terminating zero, so Str("abcde") is 5 bytes and the lengths
// in the tables can be counted from the text.
Bytes Str(const std::string& s) { return Bytes(s.begin(), s.end()); }

// For results other than Ok the offset and size are placeholders and are not compared.
struct ValueCase {
    const char* name;
    Bytes stream;
    ValueStreamResult result;
    size_t offset, size;
};

TEST(StoreFormat, ValueStreamRule) {
    // The length 0xFFFFFFFE guards against overflow: added to the 4 header bytes in 32 bits it
    // wraps to 2, which would seem to fit the 6-byte stream. 0xFFFFFFFF is a marker and not a
    // length. It selects the stream from offset 0 with its header included, so 4 + 3 bytes give
    // size 7.
    const ValueCase cases[] = {
        {"empty stream is an empty value", {}, ValueStreamResult::Ok, 0, 0},
        {"1-byte header", {1}, ValueStreamResult::InvalidHeader, 0, 0},
        {"3-byte header", {1, 0, 0}, ValueStreamResult::InvalidHeader, 0, 0},
        {"zero length", Le32(0), ValueStreamResult::Ok, 4, 0},
        {"exact length", Cat(Le32(5), Str("abcde")), ValueStreamResult::Ok, 4, 5},
        {"bytes after the value are ignored", Cat(Le32(2), Str("abcde")), ValueStreamResult::Ok, 4, 2},
        {"one byte short", Cat(Le32(6), Str("abcde")), ValueStreamResult::ReadFault, 0, 0},
        {"length beyond any stream", Cat(Le32(0xFFFFFFFEu), Str("ab")), ValueStreamResult::ReadFault, 0, 0},
        {"length with the top bit", Cat(Le32(0x80000001u), Str("ab")), ValueStreamResult::ReadFault, 0, 0},
        {"FFFFFFFF: the whole stream", Cat(Le32(0xFFFFFFFFu), Str("xyz")), ValueStreamResult::Ok, 0, 7},
        {"FFFFFFFF alone", Le32(0xFFFFFFFFu), ValueStreamResult::Ok, 0, 4},
    };
    for (const ValueCase& c : cases) {
        // 99 matches no expected offset or size, so an Ok result that leaves an output unwritten
        // shows up as a failure.
        size_t offset = 99, size = 99;
        EXPECT_EQ(ParseValueStream(c.stream.data(), c.stream.size(), offset, size), c.result) << c.name;
        if (c.result == ValueStreamResult::Ok) {
            EXPECT_EQ(offset, c.offset) << c.name;
            EXPECT_EQ(size, c.size) << c.name;
        }
    }
}

// Builds one 32-byte record: the identifier in the first 16 bytes, the key file name in the last
// 16, both padded with zeros. A 16-character text fills its field and leaves no terminating zero,
// which is how the bad records below are made.
Bytes Record(const std::string& id, const std::string& file) {
    Bytes r(32, 0);
    std::memcpy(r.data(), id.data(), std::min<size_t>(id.size(), 16));
    std::memcpy(r.data() + 16, file.data(), std::min<size_t>(file.size(), 16));
    return r;
}

TEST(StoreFormat, DirectoryRecords) {
    std::vector<DirectoryRecord> records;
    const Bytes two = Cat(Record("Ivanov", "ivanov.key"), Record("Petrov", "p.key"));
    ASSERT_TRUE(ParseDirectory(two.data(), two.size(), records));
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1].strIdentifier, "Petrov");
    EXPECT_EQ(records[1].strKeyFile, "p.key");
    // An empty directory is valid, even with a null pointer. The list still holds two records from
    // the call above, so this also shows that the parser replaces old contents.
    EXPECT_TRUE(ParseDirectory(nullptr, 0, records));
    EXPECT_TRUE(records.empty());

    struct Bad {
        const char* name;
        Bytes directory;
    } bad[] = {
        {"31 bytes", Bytes(two.begin(), two.begin() + 31)},
        {"a trailing part", Cat(two, Bytes(5, 0))},
        {"an identifier of 16 characters", Cat(Record("Ivanov", "a.key"), Record("ABCDEFGHIJKLMNOP", "b.key"))},
        {"a key file name of 16 characters", Record("Ivanov", "ABCDEFGHIJKLMNOP")},
    };
    for (const Bad& b : bad) {
        EXPECT_FALSE(ParseDirectory(b.directory.data(), b.directory.size(), records)) << b.name;
        // A failed parse must leave no partial result. In the third case a good "Ivanov" record
        // comes before the damaged one, and it must not remain in the list.
        EXPECT_TRUE(records.empty()) << b.name;
    }
}

TEST(StoreFormat, IdentifierLookup) {
    // "Сидоров" and "сидоров" in code page 1251.
    const std::string upper = "\xD1\xE8\xE4\xEE\xF0\xEE\xE2", lower = "\xF1\xE8\xE4\xEE\xF0\xEE\xE2";
    // "Ivanov" and "IVANOV" are equal once case is folded, so the order matters: the earlier
    // record wins even when the typed text matches the later one exactly. "Ivan" checks that whole
    // identifiers are compared, as "Ivano" must match neither it nor "Ivanov".
    const std::vector<DirectoryRecord> records = {
        {"Ivanov", "first.key"}, {upper, "sid.key"}, {"IVANOV", "second.key"}, {"Ivan", "ivan.key"}};
    struct Case {
        std::string typed;
        const char* found;
    } cases[] = {
        {"Ivanov", "first.key"}, {"ivanov", "first.key"}, {"IVANOV", "first.key"},  // first duplicate only
        {upper, "sid.key"},      {lower, nullptr},        {"Ivano", nullptr},
        {"Ivanovv", nullptr},    {"", nullptr},           {"ivan", "ivan.key"},
    };
    for (const Case& c : cases) {
        const DirectoryRecord* r = FindDirectoryRecord(records, c.typed);
        if (!c.found) {
            EXPECT_EQ(r, nullptr) << c.typed;
        } else {
            // ASSERT leaves the test here on null, before the next line dereferences the pointer.
            ASSERT_NE(r, nullptr) << c.typed;
            EXPECT_EQ(r->strKeyFile, c.found);
        }
    }
    // Only A to Z fold: '@' (0x40) and '`' (0x60) differ by the same bit and must not match.
    EXPECT_FALSE(EqualsIgnoringLatinCase("a@", "a`"));
    // '[' (0x5B) and '{' (0x7B) come right after Z and z and also differ by 0x20, so this pins the
    // upper end of the folded range.
    EXPECT_FALSE(EqualsIgnoringLatinCase("[", "{"));
}

TEST(StoreFormat, KeyFileNamesStayInTheFolder) {
    // "Con1" and "COM10" only resemble Windows device names and stay allowed. The last name has 15
    // characters, the most that fits a 16-byte directory field with its terminating zero.
    for (const char* good : {"ivanov.key", "a", "key.file.dat", "Con1.key", "COM10", "x y.key", "abcdefghijklmno"})
        EXPECT_TRUE(IsSafeKeyFileName(good)) << good;
    // Device names are refused in any case and with an extension, even with a space before the dot
    // as in "AUX .x". Two dots are refused anywhere in the name, so "a..b" fails although it has
    // no separator.
    for (const char* bad : {"", "..", ".", "..\\evil", "a\\b", "a/b", "c:evil", "a..b", "a:b", "CON", "con.key",
                            "Nul", "COM1", "lpt9.txt", "AUX .x", "a*b", "a?b", "a|b", "a\"b", "a<b", "\x01key",
                            "abcdefghijklmnop"})
        EXPECT_FALSE(IsSafeKeyFileName(bad)) << bad;
}

TEST(StoreFormat, TagSearch) {
    const Bytes data = Str("xxHashGstyyHashGst");
    size_t pos = 0;
    ASSERT_TRUE(FindTag(data.data(), data.size(), "HashGst", 7, pos));
    // The tag also occurs at 11; the search must report the first place.
    EXPECT_EQ(pos, 2u);
    // The tag ends on the last byte (3 + 7 = 10), which catches a search loop that stops one
    // position early.
    const Bytes atEnd = Str("abcHashGst");
    ASSERT_TRUE(FindTag(atEnd.data(), atEnd.size(), "HashGst", 7, pos));
    EXPECT_EQ(pos, 3u);
    const Bytes cut = Str("abcHashGs");
    EXPECT_FALSE(FindTag(cut.data(), cut.size(), "HashGst", 7, pos));
    EXPECT_FALSE(FindTag(nullptr, 0, "HashGst", 7, pos));
}

// Builds a fresh key file in memory before each test, so a test can damage its bytes without
// affecting the others.
class KeyFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Multiplying by 7 modulo 256 gives every index below 256 its own value, so shifted or
        // swapped container bytes would be noticed.
        for (size_t i = 0; i < kContainerSize; ++i) container[i] = static_cast<uint8_t>(i * 7 + 3);
        const uint8_t synchro[8] = {1, 2, 3, 4, 5, 6, 7, 8};
        SecretBytes built;
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs on an empty
        // keyFile.
        ASSERT_TRUE(storebuilder::BuildKeyFile(password, container, synchro, built));
        keyFile.assign(built.data(), built.data() + built.size());
    }
    bool Check(const Bytes& bytes, const std::string& pw) { return CheckPassword(bytes.data(), bytes.size(), pw); }

    std::string password = "Secret-1";
    uint8_t container[kContainerSize];
    Bytes keyFile;
};

TEST_F(KeyFileTest, RightPasswordOpensTheContainer) {
    KeyFileFields fields;
    ASSERT_TRUE(ParseKeyFile(keyFile.data(), keyFile.size(), fields));
    // The 7 bytes of "HashGst" and 6 bytes after it put the check value at 13.
    EXPECT_EQ(fields.nCheckValueOffset, 13u);
    EXPECT_TRUE(Check(keyFile, password));
    // The container in the file stays enciphered.
    EXPECT_NE(0, std::memcmp(keyFile.data() + fields.nContainerOffset, container, kContainerSize));
}

TEST_F(KeyFileTest, WrongPasswordsAreRejected) {
    // The explicit length 9 keeps the zero byte inside the string. A check that stopped at the
    // first zero would see "Secret-1" and accept it.
    for (const std::string& pw : {std::string(), std::string("secret-1"), std::string("Secret-"),
                                  std::string("Secret-1 "), std::string("Secret-1\0", 9), std::string(33, 'a')})
        EXPECT_FALSE(Check(keyFile, pw)) << pw.size();
}

TEST_F(KeyFileTest, ThirtyTwoBytePasswordsWorkAndLongerAreRejected) {
    const std::string pw32(32, 'p');
    const uint8_t synchro[8] = {9, 9, 9, 9, 9, 9, 9, 9};
    SecretBytes built;
    ASSERT_TRUE(storebuilder::BuildKeyFile(pw32, container, synchro, built));
    const Bytes file(built.data(), built.data() + built.size());
    EXPECT_TRUE(Check(file, pw32));
    // Cutting the password to 32 bytes would turn this one into pw32 and accept it, so an overlong
    // password must be refused outright. The builder and MakePasswordKey below keep the same
    // limit.
    EXPECT_FALSE(Check(file, pw32 + "p"));
    EXPECT_FALSE(storebuilder::BuildKeyFile(pw32 + "p", container, synchro, built));
    GostKey key;
    EXPECT_FALSE(MakePasswordKey(pw32 + "p", key));
}

TEST_F(KeyFileTest, DamagedKeyFilesAreRejected) {
    // The check value fills bytes 13 to 44 and the second tag starts at 45. Its field starts 13
    // bytes further on, with the synchro at 38 and the insert at 46 within it.
    const size_t hash = 0, cur = 45;  // where the builder puts the tags
    // The value is an XOR mask, so any nonzero one is sure to change the byte. The mask 0x20 flips
    // the case of a letter: "HashGst" becomes "HAshGst", which must not be found.
    auto with = [&](size_t pos, uint8_t value) {
        Bytes b = keyFile;
        b[pos] ^= value;
        return b;
    };
    auto erase = [&](size_t pos, size_t n) {
        Bytes b = keyFile;
        b.erase(b.begin() + pos, b.begin() + pos + n);
        return b;
    };
    // Erasing 12 bytes at 33 moves the second tag from 45 to 33. The 32 bytes from 13 would then
    // run into it, although the file is still long enough to hold them.
    struct Bad {
        const char* name;
        Bytes file;
    } bad[] = {
        {"no HashGst tag", with(hash + 1, 0x20)},
        {"no Cur_Pers.Key tag", with(cur + 4, 0x20)},
        {"check value changed", with(hash + 13 + 31, 1)},
        {"enciphered container changed", with(cur + 13 + 5, 0x80)},
        {"synchro changed", with(cur + 13 + 38, 1)},
        {"insert changed", with(cur + 13 + 46, 1)},
        {"container field cut by one byte", Bytes(keyFile.begin(), keyFile.end() - 1)},
        {"check value field cut short", erase(hash + 13 + 20, 12)},
        {"tags only", Cat(Str("HashGst"), Str("Cur_Pers.Key"))},
        {"nothing", {}},
    };
    for (const Bad& b : bad) EXPECT_FALSE(Check(b.file, password)) << b.name;

    // Every truncation fails and reads nothing beyond the end (the fuzzers run this under ASan).
    for (size_t n = 0; n < keyFile.size(); ++n) EXPECT_FALSE(Check(Bytes(keyFile.begin(), keyFile.begin() + n), password)) << n;
}

TEST_F(KeyFileTest, MissingContainerTagFailsEvenWhenTheCheckValueMatches) {
    // Keeps the first tag and its intact check value, then pads with zeros to the old length, so
    // the missing tag is the only reason to fail and not a short file.
    Bytes noContainer(keyFile.begin(), keyFile.begin() + 45);
    noContainer.resize(keyFile.size(), 0);
    KeyFileFields fields;
    EXPECT_FALSE(ParseKeyFile(noContainer.data(), noContainer.size(), fields));
    EXPECT_FALSE(Check(noContainer, password));
}

TEST_F(KeyFileTest, OverlappingFieldsAreRejected) {
    // A "Cur_Pers.Key" tag inside the 32 bytes of the check value, with a good container field after it.
    Bytes file = Cat(Str("HashGst"), Bytes(6, 0));
    const Bytes container50(keyFile.begin() + 45 + 13, keyFile.end());
    Bytes inner = Cat(Cat(Str("Cur_Pers.Key"), Bytes(1, 0)), container50);
    file = Cat(file, inner);
    KeyFileFields fields;
    EXPECT_FALSE(ParseKeyFile(file.data(), file.size(), fields));
    // The tags in the other order and apart are fine.
    Bytes swapped = Cat(Bytes(keyFile.begin() + 45, keyFile.end()), Bytes(keyFile.begin(), keyFile.begin() + 45));
    EXPECT_TRUE(ParseKeyFile(swapped.data(), swapped.size(), fields));
    EXPECT_TRUE(Check(swapped, password));
}

TEST(StoreFormat, StoreKeyComesFromItsText) {
    // Joins the 32 key bytes and the 8 synchro bytes, so one comparison covers both.
    auto bytesOf = [](const StoreKey& k) {
        Bytes b(reinterpret_cast<const uint8_t*>(k.key.k), reinterpret_cast<const uint8_t*>(k.key.k) + 32);
        return Cat(b, Bytes(k.synchro, k.synchro + 8));
    };
    EXPECT_EQ(bytesOf(MakeStoreKey("")), bytesOf(MakeStoreKey(kDefaultStoreKeyText)));
    EXPECT_NE(bytesOf(MakeStoreKey("a")), bytesOf(MakeStoreKey("b")));
    // Every byte of a long text counts, not only the first 32.
    const std::string longText(40, 'x');
    EXPECT_NE(bytesOf(MakeStoreKey(longText)), bytesOf(MakeStoreKey(longText + "y")));
    EXPECT_NE(bytesOf(MakeStoreKey(longText.substr(0, 32))), bytesOf(MakeStoreKey(longText)));
    // The synchro is the first 8 bytes of the key block.
    const StoreKey k = MakeStoreKey("text");
    EXPECT_EQ(0, std::memcmp(k.synchro, k.key.k, 8));

    Bytes data = Str("some directory bytes");
    const Bytes plain = data;
    // Works in place and keeps the length, so the buffer can be compared with the plain copy
    // directly.
    EncipherWithStoreKey(k, data.data(), data.size());
    EXPECT_NE(data, plain);
    // Deciphering with a key from another text must not bring the plain bytes back.
    DecipherWithStoreKey(MakeStoreKey("other"), data.data(), data.size());
    EXPECT_NE(data, plain);
}

TEST(StoreBuilderList, ParsesFieldsQuotesAndComments) {
    std::vector<storebuilder::UserEntry> users;
    std::string error;
    // Spaces around unquoted fields are dropped. Inside quotes a comma is plain text and a doubled
    // quote stands for one, so the second password reads p "q", r.
    ASSERT_TRUE(storebuilder::ParseUserList("; comment\r\n# other\n\n Ivanov , pw , a.key , 00\n"
                                            "\"Pe,trov\",\"p \"\"q\"\", r\",b.key,@c.bin\n",
                                            users, error))
        << error;
    ASSERT_EQ(users.size(), 2u);
    EXPECT_EQ(users[0].strIdentifier, "Ivanov");
    EXPECT_EQ(users[0].strPassword, "pw");
    EXPECT_EQ(users[0].nLine, 4);
    EXPECT_EQ(users[1].strIdentifier, "Pe,trov");
    EXPECT_EQ(users[1].strPassword, "p \"q\", r");
    EXPECT_EQ(users[1].strContainer, "@c.bin");
    // In order: too few fields, too many, a quote never closed, and text after a closing quote.
    for (const char* bad : {"a,b,c\n", "a,b,c,d,e\n", "\"a,b,c,d\n", "\"a\"x,b,c,d\n"}) {
        EXPECT_FALSE(storebuilder::ParseUserList(bad, users, error)) << bad;
        EXPECT_NE(error.find("line 1"), std::string::npos);
    }
    uint8_t container[38];
    EXPECT_TRUE(storebuilder::ParseHexContainer(std::string(76, 'a'), container));
    EXPECT_FALSE(storebuilder::ParseHexContainer(std::string(74, 'a'), container));
    // The length of 76 digits for 38 bytes is right here, so the "g" alone must cause the refusal.
    EXPECT_FALSE(storebuilder::ParseHexContainer(std::string(75, 'a') + "g", container));
}

}  // namespace
