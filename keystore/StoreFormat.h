#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "keystore/Gost28147.h"

// The key distribution file "base.dst": its constants and the rules that read it, as pure functions
// over bytes (no Win32: the fuzzers build them on Linux). The compound-file access lives in KeyStore.
namespace storeformat {

// --- Constants of the store format. They are decided here and nowhere else; the builder tool
// (tools/mkstore) uses these same definitions, so a change here is a change of the file format.
//
// - S-boxes: id-Gost28147-89-CryptoPro-A-ParamSet (RFC 4357), see Gost28147.cpp.
// - Store key: MakeStoreKey(text). The text is the [Settings] "StoreHouse" field 1 when present and
//   not empty (StoreKeyTextFromSetting), else kDefaultStoreKeyText. The text's bytes (repeated while fewer than 32 were taken)
//   are folded by exclusive or into a 32-byte block (byte j into byte j mod 32), and the block is
//   enciphered in ECB mode under itself. The store synchro is the first 8 bytes of the result.
// - Password key: kPasswordBaseBlock with byte i exclusive-or'ed with password byte i; passwords of
//   1 to 32 bytes (ANSI code page) only.
// - Password check value: kPasswordCheckBlock enciphered in ECB mode with the password key.
// - Imitation insert of the key container: initial value kMacInitialValue, filler kMacFiller.
extern const char kDefaultStoreKeyText[];
extern const uint8_t kPasswordBaseBlock[32];
extern const uint8_t kPasswordCheckBlock[32];
extern const uint8_t kMacInitialValue[8];
constexpr uint8_t kMacFiller = 0xEA;

// --- Layout.
constexpr char kDirectoryStreamName[] = "MorvalenStgBase";
constexpr size_t kRecordSize = 32;
constexpr size_t kNameFieldSize = 16;  // identifier and key file name: at most 15 bytes and a zero
constexpr size_t kMaxPasswordSize = 32;
constexpr char kCheckValueTag[] = "HashGst";
constexpr char kContainerTag[] = "Cur_Pers.Key";
constexpr size_t kTagFieldOffset = 13;  // a field begins 13 bytes after the first byte of its tag
constexpr size_t kCheckValueSize = 32;
constexpr size_t kContainerSize = 38;
constexpr size_t kSynchroSize = 8;
constexpr size_t kImitationSize = 4;
constexpr size_t kContainerFieldSize = kContainerSize + kSynchroSize + kImitationSize;  // 50
// Streams larger than this are taken as damaged (a directory of two million users fits).
constexpr uint64_t kMaxStreamSize = 64u << 20;
constexpr uint32_t kWholeStreamLength = 0xFFFFFFFFu;

// Overwrites memory in a way the compiler keeps.
void SecureWipe(void* data, size_t size);

// A byte buffer that is wiped when it ends: everything read from the store goes in one.
class SecretBytes {
public:
    SecretBytes() = default;
    explicit SecretBytes(size_t size) : m_bytes(size) {}
    SecretBytes(const uint8_t* data, size_t size) : m_bytes(data, data + size) {}
    ~SecretBytes() { Wipe(); }
    SecretBytes(SecretBytes&& other) noexcept : m_bytes(std::move(other.m_bytes)) {}
    SecretBytes& operator=(SecretBytes&& other) noexcept;
    SecretBytes(const SecretBytes&) = delete;
    SecretBytes& operator=(const SecretBytes&) = delete;

    uint8_t* data() { return m_bytes.data(); }
    const uint8_t* data() const { return m_bytes.data(); }
    size_t size() const { return m_bytes.size(); }
    bool empty() const { return m_bytes.empty(); }
    void Wipe();

private:
    std::vector<uint8_t> m_bytes;
};

// Value stream: size 0 is an empty value; less than 4 bytes is an invalid header; otherwise a
// little-endian length L and L bytes (fewer is a read fault), or L = FFFFFFFF: the whole stream.
enum class ValueStreamResult { Ok, InvalidHeader, ReadFault };
ValueStreamResult ParseValueStream(const uint8_t* stream, size_t size, size_t& valueOffset, size_t& valueSize);

struct DirectoryRecord {
    std::string strIdentifier;  // ANSI code page
    std::string strKeyFile;
};

// The deciphered directory: whole 32-byte records, each name zero-terminated within its 16 bytes.
bool ParseDirectory(const uint8_t* data, size_t size, std::vector<DirectoryRecord>& records);
// Compares ignoring the case of the Latin letters A to Z only.
bool EqualsIgnoringLatinCase(const std::string& a, const std::string& b);
// The first record whose identifier matches; a later duplicate is never returned.
const DirectoryRecord* FindDirectoryRecord(const std::vector<DirectoryRecord>& records, const std::string& strIdentifier);
// A key file name becomes a file of the destination folder: no path parts, no device names.
bool IsSafeKeyFileName(const std::string& strName);

// First position at which the whole tag lies inside the data.
bool FindTag(const uint8_t* data, size_t size, const char* tag, size_t tagSize, size_t& position);

struct KeyFileFields {
    size_t nCheckValueOffset = 0; // 32 bytes
    size_t nContainerOffset = 0;  // 38 enciphered bytes, the synchro, the 4-byte insert
};
// Both tags present, both fields inside the data, and the two tagged fields apart.
bool ParseKeyFile(const uint8_t* data, size_t size, KeyFileFields& fields);

// False for an empty password, one longer than 32 bytes or one holding a zero byte.
bool MakePasswordKey(const std::string& strPassword, GostKey& key);
bool CheckPassword(const uint8_t* keyFile, size_t size, const std::string& strPassword);

struct StoreKey {
    GostKey key;
    uint8_t synchro[8];
    void Wipe();
};
// The store key text from [Settings] "StoreHouse" field 1 as SetupAPI reads it. A line without
// "=" has no value, but SetupAPI gives its key as field 1: that, like an empty value, means the
// format's default (returned as "").
std::string StoreKeyTextFromSetting(const std::string& strField1);
StoreKey MakeStoreKey(const std::string& strText);
void DecipherWithStoreKey(const StoreKey& key, uint8_t* data, size_t size);
void EncipherWithStoreKey(const StoreKey& key, uint8_t* data, size_t size);

// --- The steps of an identity check over the raw bytes of the streams (KeyStore reads the
// streams; these decide).
enum class LookupResult { Found, DirectoryUnreadable, DirectoryDamaged, NotFound, EntryDamaged };
// The directory stream as stored: value stream, deciphered, parsed, the first matching record
// taken; a record whose key file name is not a plain file name is a damaged entry.
LookupResult LookUpUser(const uint8_t* directoryStream, size_t size, const StoreKey& storeKey,
                        const std::string& strIdentifier, DirectoryRecord& record);
// A key file stream as stored: the value stream's value, deciphered with the store key.
bool ReadEntry(const uint8_t* entryStream, size_t size, const StoreKey& storeKey, SecretBytes& keyFile);

}  // namespace storeformat
