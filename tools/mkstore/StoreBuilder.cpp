#include "tools/mkstore/StoreBuilder.h"

#include "base/AnsiText.h"

#include <cstring>

namespace storebuilder {

namespace {

std::string Trim(const std::string& s) {
    const size_t begin = s.find_first_not_of(" \t");
    if (begin == std::string::npos) return std::string();
    const size_t end = s.find_last_not_of(" \t");
    return s.substr(begin, end - begin + 1);
}

bool SplitFields(const std::string& line, std::vector<std::string>& fields) {
    fields.clear();
    size_t i = 0;
    for (;;) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        std::string field;
        if (i < line.size() && line[i] == '"') {
            ++i;
            for (;;) {
                if (i >= line.size()) return false;  // unterminated quote
                if (line[i] == '"') {
                    if (i + 1 < line.size() && line[i + 1] == '"') {
                        field += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                field += line[i++];
            }
            while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
            if (i < line.size() && line[i] != ',') return false;
        } else {
            const size_t comma = line.find(',', i);
            field = Trim(line.substr(i, comma == std::string::npos ? std::string::npos : comma - i));
            i = comma == std::string::npos ? line.size() : comma;
        }
        fields.push_back(field);
        if (i >= line.size()) return true;
        ++i;  // the comma
    }
}

void AppendTaggedField(const char* tag, const uint8_t* value, size_t size, storeformat::SecretBytes& out,
                       size_t& pos) {
    std::memset(out.data() + pos, 0, storeformat::kTagFieldOffset);
    std::memcpy(out.data() + pos, tag, std::strlen(tag));
    pos += storeformat::kTagFieldOffset;
    std::memcpy(out.data() + pos, value, size);
    pos += size;
}

}  // namespace

bool ParseUserList(const std::string& text, std::vector<UserEntry>& users, std::string& error) {
    users.clear();
    int lineNumber = 0;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        ++lineNumber;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::string trimmed = Trim(line);
        if (trimmed.empty() || trimmed[0] == ';' || trimmed[0] == '#') continue;
        std::vector<std::string> fields;
        if (!SplitFields(line, fields) || fields.size() != 4) {
            error = "line " + std::to_string(lineNumber) +
                    ": expected identifier, password, key file name, key container";
            return false;
        }
        UserEntry user;
        user.nLine = lineNumber;
        user.strIdentifier = fields[0];
        user.strPassword = fields[1];
        user.strKeyFile = fields[2];
        user.strContainer = fields[3];
        users.push_back(std::move(user));
    }
    return true;
}

bool ParseHexContainer(const std::string& text, uint8_t container[storeformat::kContainerSize]) {
    if (text.size() != 2 * storeformat::kContainerSize) return false;
    for (size_t i = 0; i < storeformat::kContainerSize; ++i) {
        const int hi = HexDigitValue(text[2 * i]), lo = HexDigitValue(text[2 * i + 1]);
        if (hi < 0 || lo < 0) return false;
        container[i] = static_cast<uint8_t>(hi << 4 | lo);
    }
    return true;
}

bool IsValidIdentifier(const std::string& strIdentifier, std::string& error) {
    if (strIdentifier.empty() || strIdentifier.size() >= storeformat::kNameFieldSize) {
        error = "an identifier has 1 to 15 characters";
        return false;
    }
    for (unsigned char c : strIdentifier) {
        // Control characters and these four cannot be part of a compound-file element name.
        if (c < 0x20 || std::strchr("\\/:!", c)) {
            error = "an identifier cannot hold control characters or \\ / : !";
            return false;
        }
    }
    return true;
}

bool IsValidKeyFileName(const std::string& strName, std::string& error) {
    if (!storeformat::IsSafeKeyFileName(strName) || strName.find('!') != std::string::npos) {
        error = "a key file name is a plain file name of 1 to 15 characters (no \\ / : .. ! * ? \" < > |, no device name)";
        return false;
    }
    return true;
}

bool BuildKeyFile(const std::string& strPassword, const uint8_t container[storeformat::kContainerSize],
                  const uint8_t synchro[storeformat::kSynchroSize], storeformat::SecretBytes& keyFile) {
    GostKey key;
    if (!storeformat::MakePasswordKey(strPassword, key)) return false;
    uint8_t check[storeformat::kCheckValueSize];
    std::memcpy(check, storeformat::kPasswordCheckBlock, sizeof check);
    GostEcbEncrypt(key, check, sizeof check / 8);

    uint8_t field[storeformat::kContainerFieldSize];
    GostCfbEncrypt(key, synchro, container, storeformat::kContainerSize, field);
    std::memcpy(field + storeformat::kContainerSize, synchro, storeformat::kSynchroSize);
    uint8_t mac[8];
    GostMac(key, storeformat::kMacInitialValue, storeformat::kMacFiller, container, storeformat::kContainerSize, mac);
    std::memcpy(field + storeformat::kContainerSize + storeformat::kSynchroSize, mac, storeformat::kImitationSize);

    keyFile = storeformat::SecretBytes(2 * storeformat::kTagFieldOffset + sizeof check + sizeof field);
    size_t pos = 0;
    AppendTaggedField(storeformat::kCheckValueTag, check, sizeof check, keyFile, pos);
    AppendTaggedField(storeformat::kContainerTag, field, sizeof field, keyFile, pos);
    storeformat::SecureWipe(check, sizeof check);
    storeformat::SecureWipe(field, sizeof field);
    storeformat::SecureWipe(mac, sizeof mac);
    key.Wipe();
    return true;
}

void AppendDirectoryRecord(const std::string& strIdentifier, const std::string& strKeyFile,
                           std::vector<uint8_t>& directory) {
    uint8_t record[storeformat::kRecordSize] = {};
    std::memcpy(record, strIdentifier.data(), strIdentifier.size() < 15 ? strIdentifier.size() : 15);
    std::memcpy(record + storeformat::kNameFieldSize, strKeyFile.data(), strKeyFile.size() < 15 ? strKeyFile.size() : 15);
    directory.insert(directory.end(), record, record + sizeof record);
}

std::vector<uint8_t> MakeValueStream(const uint8_t* value, size_t size) {
    std::vector<uint8_t> stream(4 + size);
    const uint32_t length = static_cast<uint32_t>(size);
    for (int i = 0; i < 4; ++i) stream[i] = static_cast<uint8_t>(length >> (8 * i));
    if (size) std::memcpy(stream.data() + 4, value, size);
    return stream;
}

}  // namespace storebuilder
