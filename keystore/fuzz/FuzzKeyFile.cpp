// The key file: tag search, field bounds and the password check.
// Input: one byte n (password length, taken mod 34), n password bytes, then the key file.
#include <cstdlib>
#include <string>

#include "keystore/StoreFormat.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const size_t n = data[0] % 34;
    if (size - 1 < n) return 0;
    const std::string password(reinterpret_cast<const char*>(data + 1), n);
    const uint8_t* keyFile = data + 1 + n;
    const size_t keySize = size - 1 - n;

    storeformat::KeyFileFields fields;
    if (storeformat::ParseKeyFile(keyFile, keySize, fields)) {
        if (fields.nCheckValueOffset + storeformat::kCheckValueSize > keySize ||
            fields.nContainerOffset + storeformat::kContainerFieldSize > keySize)
            std::abort();
    }
    const bool ok = storeformat::CheckPassword(keyFile, keySize, password);
    if (ok && (password.empty() || password.size() > 32)) std::abort();
    return 0;
}
