#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "keystore/StoreFormat.h"

// The pure half of the key distribution file builder: the user list and the bytes of every
// element of the compound file. The constants come from keystore/StoreFormat, like the reader's.
namespace storebuilder {

struct UserEntry {
    int nLine = 0;
    std::string strIdentifier;  // ANSI code page
    std::string strPassword;
    std::string strKeyFile;
    std::string strContainer;  // 76 hex digits, or "@" and the path of a 38-byte file
};

// One user a line: identifier, password, key file name, key container; fields separated by commas,
// a field in double quotes may hold commas ("" is a quote). Empty lines and lines that begin with
// ';' or '#' are skipped. Returns false with a message naming the line on the first bad line.
bool ParseUserList(const std::string& text, std::vector<UserEntry>& users, std::string& error);

bool ParseHexContainer(const std::string& text, uint8_t container[storeformat::kContainerSize]);

// Checks that an identifier can be a directory record and a storage name.
bool IsValidIdentifier(const std::string& strIdentifier, std::string& error);
// Checks that a key file name passes the reader's rule and can be a stream name.
bool IsValidKeyFileName(const std::string& strName, std::string& error);

// The store-deciphered key file: "HashGst" zero-padded to 13 bytes and the password check value,
// then "Cur_Pers.Key" zero-padded to 13 bytes, the enciphered container, its synchro and the insert.
bool BuildKeyFile(const std::string& strPassword, const uint8_t container[storeformat::kContainerSize],
                  const uint8_t synchro[storeformat::kSynchroSize], storeformat::SecretBytes& keyFile);

void AppendDirectoryRecord(const std::string& strIdentifier, const std::string& strKeyFile,
                           std::vector<uint8_t>& directory);

// A value stream holding `value`: its little-endian length, then the bytes.
std::vector<uint8_t> MakeValueStream(const uint8_t* value, size_t size);

}  // namespace storebuilder
