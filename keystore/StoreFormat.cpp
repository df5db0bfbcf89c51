#include "keystore/StoreFormat.h"

#include <cstring>

namespace storeformat {

const char kDefaultStoreKeyText[] = "Morvalen Setup key distribution store 1";

// Random bytes drawn once for this format.
const uint8_t kPasswordBaseBlock[32] = {
    0x5c, 0xc5, 0x77, 0x84, 0x9d, 0xe6, 0xf1, 0xfb, 0x0c, 0x07, 0x82, 0xe0, 0x94, 0x29, 0x65, 0xc7,
    0x7b, 0xe3, 0xb3, 0xff, 0x20, 0x81, 0x93, 0x37, 0xbf, 0xd8, 0x3c, 0xe0, 0x9d, 0x5e, 0x7b, 0xef,
};
const uint8_t kPasswordCheckBlock[32] = {
    0x4e, 0xa7, 0x1b, 0x7c, 0xc0, 0xf0, 0x9d, 0x1c, 0x04, 0xc6, 0xc2, 0xbb, 0x6e, 0xd7, 0xa3, 0x3f,
    0x03, 0xff, 0x22, 0x5b, 0x58, 0x35, 0xb5, 0x6b, 0xa1, 0x64, 0xb4, 0x8d, 0xf2, 0x62, 0x33, 0xd6,
};
const uint8_t kMacInitialValue[8] = {0x8f, 0xae, 0x50, 0x5e, 0xf4, 0x06, 0x86, 0xc2};

void SecureWipe(void* data, size_t size) {
    volatile uint8_t* p = static_cast<volatile uint8_t*>(data);
    for (size_t i = 0; i < size; ++i) p[i] = 0;
}

SecretBytes& SecretBytes::operator=(SecretBytes&& other) noexcept {
    if (this != &other) {
        Wipe();
        m_bytes = std::move(other.m_bytes);
    }
    return *this;
}

void SecretBytes::Wipe() {
    if (!m_bytes.empty()) SecureWipe(m_bytes.data(), m_bytes.size());
}

namespace {

uint32_t Load32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

char LatinUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Bytes of a zero-terminated name field; false when no zero ends it inside the field.
bool ReadNameField(const uint8_t* field, std::string& name) {
    const void* end = std::memchr(field, 0, kNameFieldSize);
    if (!end) return false;
    name.assign(reinterpret_cast<const char*>(field), static_cast<const uint8_t*>(end) - field);
    return true;
}

bool EqualInConstantTime(const uint8_t* a, const uint8_t* b, size_t size) {
    uint8_t diff = 0;
    for (size_t i = 0; i < size; ++i) diff |= static_cast<uint8_t>(a[i] ^ b[i]);
    return diff == 0;
}

}  // namespace

ValueStreamResult ParseValueStream(const uint8_t* stream, size_t size, size_t& valueOffset, size_t& valueSize) {
    valueOffset = 0;
    valueSize = 0;
    if (size == 0) return ValueStreamResult::Ok;
    if (size < 4) return ValueStreamResult::InvalidHeader;
    const uint32_t length = Load32(stream);
    if (length == kWholeStreamLength) {
        valueSize = size;
        return ValueStreamResult::Ok;
    }
    if (length > size - 4) return ValueStreamResult::ReadFault;
    valueOffset = 4;
    valueSize = length;
    return ValueStreamResult::Ok;
}

bool ParseDirectory(const uint8_t* data, size_t size, std::vector<DirectoryRecord>& records) {
    records.clear();
    if (size % kRecordSize != 0) return false;
    for (size_t pos = 0; pos < size; pos += kRecordSize) {
        DirectoryRecord record;
        if (!ReadNameField(data + pos, record.strIdentifier) ||
            !ReadNameField(data + pos + kNameFieldSize, record.strKeyFile)) {
            records.clear();
            return false;
        }
        records.push_back(std::move(record));
    }
    return true;
}

bool EqualsIgnoringLatinCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (LatinUpper(a[i]) != LatinUpper(b[i])) return false;
    return true;
}

const DirectoryRecord* FindDirectoryRecord(const std::vector<DirectoryRecord>& records, const std::string& strIdentifier) {
    if (strIdentifier.empty()) return nullptr;
    for (const DirectoryRecord& record : records)
        if (EqualsIgnoringLatinCase(record.strIdentifier, strIdentifier)) return &record;
    return nullptr;
}

bool IsSafeKeyFileName(const std::string& strName) {
    if (strName.empty() || strName.size() >= kNameFieldSize) return false;
    if (strName.find("..") != std::string::npos || strName == ".") return false;
    for (unsigned char c : strName)
        if (c < 0x20 || std::strchr("\\/:*?\"<>|", c)) return false;
    // Device names open a device wherever the folder is, with or without an extension.
    std::string base = strName.substr(0, strName.find('.'));
    while (!base.empty() && base.back() == ' ') base.pop_back();
    for (char& c : base) c = LatinUpper(c);
    static const char* const kDevices[] = {"CON", "PRN", "AUX", "NUL", "CLOCK$", "CONIN$", "CONOUT$"};
    for (const char* device : kDevices)
        if (base == device) return false;
    if (base.size() == 4 && (base.compare(0, 3, "COM") == 0 || base.compare(0, 3, "LPT") == 0) &&
        base[3] >= '0' && base[3] <= '9')
        return false;
    return true;
}

bool FindTag(const uint8_t* data, size_t size, const char* tag, size_t tagSize, size_t& position) {
    if (tagSize == 0 || size < tagSize) return false;
    for (size_t pos = 0; pos <= size - tagSize; ++pos) {
        if (data[pos] == static_cast<uint8_t>(tag[0]) && std::memcmp(data + pos, tag, tagSize) == 0) {
            position = pos;
            return true;
        }
    }
    return false;
}

bool ParseKeyFile(const uint8_t* data, size_t size, KeyFileFields& fields) {
    size_t checkTag = 0, containerTag = 0;
    if (!FindTag(data, size, kCheckValueTag, sizeof kCheckValueTag - 1, checkTag) ||
        !FindTag(data, size, kContainerTag, sizeof kContainerTag - 1, containerTag))
        return false;
    const size_t checkEnd = kTagFieldOffset + kCheckValueSize;
    const size_t containerEnd = kTagFieldOffset + kContainerFieldSize;
    if (size - checkTag < checkEnd || size - containerTag < containerEnd) return false;
    // Each tag with its field is one region; one inside the other is a damaged file.
    if (checkTag < containerTag + containerEnd && containerTag < checkTag + checkEnd) return false;
    fields.nCheckValueOffset = checkTag + kTagFieldOffset;
    fields.nContainerOffset = containerTag + kTagFieldOffset;
    return true;
}

bool MakePasswordKey(const std::string& strPassword, GostKey& key) {
    // A zero byte would leave the block as it is: "pw" and "pw\0" would be one password.
    if (strPassword.empty() || strPassword.size() > kMaxPasswordSize ||
        strPassword.find('\0') != std::string::npos)
        return false;
    uint8_t block[32];
    std::memcpy(block, kPasswordBaseBlock, sizeof block);
    for (size_t i = 0; i < strPassword.size(); ++i) block[i] ^= static_cast<uint8_t>(strPassword[i]);
    key = GostKey::FromBytes(block);
    SecureWipe(block, sizeof block);
    return true;
}

bool CheckPassword(const uint8_t* keyFile, size_t size, const std::string& strPassword) {
    GostKey key;
    if (!MakePasswordKey(strPassword, key)) return false;  // before the key file is looked at
    KeyFileFields fields;
    if (!ParseKeyFile(keyFile, size, fields)) {
        key.Wipe();
        return false;
    }
    uint8_t check[kCheckValueSize];
    std::memcpy(check, kPasswordCheckBlock, sizeof check);
    GostEcbEncrypt(key, check, sizeof check / 8);
    bool ok = EqualInConstantTime(check, keyFile + fields.nCheckValueOffset, sizeof check);
    if (ok) {
        const uint8_t* field = keyFile + fields.nContainerOffset;
        uint8_t container[kContainerSize];
        uint8_t synchro[kSynchroSize];
        std::memcpy(synchro, field + kContainerSize, sizeof synchro);
        GostCfbDecrypt(key, synchro, field, kContainerSize, container);
        uint8_t mac[8];
        GostMac(key, kMacInitialValue, kMacFiller, container, kContainerSize, mac);
        ok = EqualInConstantTime(mac, field + kContainerSize + kSynchroSize, kImitationSize);
        SecureWipe(container, sizeof container);
        SecureWipe(mac, sizeof mac);
    }
    SecureWipe(check, sizeof check);
    key.Wipe();
    return ok;
}

void StoreKey::Wipe() {
    key.Wipe();
    SecureWipe(synchro, sizeof synchro);
}

std::string StoreKeyTextFromSetting(const std::string& strField1) {
    return EqualsIgnoringLatinCase(strField1, "StoreHouse") ? std::string() : strField1;
}

StoreKey MakeStoreKey(const std::string& strText) {
    const std::string& text = strText.empty() ? std::string(kDefaultStoreKeyText) : strText;
    uint8_t block[32] = {};
    const size_t count = text.size() > sizeof block ? text.size() : sizeof block;
    for (size_t j = 0; j < count; ++j) block[j % sizeof block] ^= static_cast<uint8_t>(text[j % text.size()]);
    GostKey folded = GostKey::FromBytes(block);
    GostEcbEncrypt(folded, block, sizeof block / 8);
    StoreKey result;
    result.key = GostKey::FromBytes(block);
    std::memcpy(result.synchro, block, sizeof result.synchro);
    folded.Wipe();
    SecureWipe(block, sizeof block);
    return result;
}

void DecipherWithStoreKey(const StoreKey& key, uint8_t* data, size_t size) {
    GostCfbDecrypt(key.key, key.synchro, data, size, data);
}

void EncipherWithStoreKey(const StoreKey& key, uint8_t* data, size_t size) {
    GostCfbEncrypt(key.key, key.synchro, data, size, data);
}

LookupResult LookUpUser(const uint8_t* directoryStream, size_t size, const StoreKey& storeKey,
                        const std::string& strIdentifier, DirectoryRecord& record) {
    SecretBytes directory;
    if (!ReadEntry(directoryStream, size, storeKey, directory)) return LookupResult::DirectoryUnreadable;
    std::vector<DirectoryRecord> records;
    const bool parsed = ParseDirectory(directory.data(), directory.size(), records);
    LookupResult result = LookupResult::DirectoryDamaged;
    if (parsed) {
        const DirectoryRecord* found = FindDirectoryRecord(records, strIdentifier);
        if (!found) {
            result = LookupResult::NotFound;
        } else if (!IsSafeKeyFileName(found->strKeyFile)) {
            result = LookupResult::EntryDamaged;
        } else {
            record = *found;
            result = LookupResult::Found;
        }
    }
    for (DirectoryRecord& r : records) {
        SecureWipe(&r.strIdentifier[0], r.strIdentifier.size());
        SecureWipe(&r.strKeyFile[0], r.strKeyFile.size());
    }
    return result;
}

bool ReadEntry(const uint8_t* entryStream, size_t size, const StoreKey& storeKey, SecretBytes& keyFile) {
    size_t offset = 0, valueSize = 0;
    if (ParseValueStream(entryStream, size, offset, valueSize) != ValueStreamResult::Ok) return false;
    keyFile = SecretBytes(entryStream + offset, valueSize);
    DecipherWithStoreKey(storeKey, keyFile.data(), keyFile.size());
    return true;
}

}  // namespace storeformat
