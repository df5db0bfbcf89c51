// The whole identity check over the bytes of a store: directory stream, lookup, entry stream,
// password. Input: [id length][id][password length][password][4-byte directory stream length]
// [directory stream][entry stream]; the store key is the format's default.
#include <cstdlib>
#include <cstring>
#include <string>

#include "keystore/StoreFormat.h"

namespace {
bool Take(const uint8_t*& p, size_t& left, size_t n, std::string& out) {
    if (left < n) return false;
    out.assign(reinterpret_cast<const char*>(p), n);
    p += n;
    left -= n;
    return true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const storeformat::StoreKey storeKey = storeformat::MakeStoreKey("");
    const uint8_t* p = data;
    size_t left = size;
    std::string id, password, lengthBytes;
    if (left < 1) return 0;
    const size_t idLength = *p++ % 20;
    --left;
    if (!Take(p, left, idLength, id) || left < 1) return 0;
    const size_t pwLength = *p++ % 36;
    --left;
    if (!Take(p, left, pwLength, password) || !Take(p, left, 4, lengthBytes)) return 0;
    uint32_t dirLength = 0;
    std::memcpy(&dirLength, lengthBytes.data(), 4);
    if (dirLength > left) dirLength = static_cast<uint32_t>(left);

    storeformat::DirectoryRecord record;
    const storeformat::LookupResult result = storeformat::LookUpUser(p, dirLength, storeKey, id, record);
    if (result != storeformat::LookupResult::Found) return 0;
    if (!storeformat::IsSafeKeyFileName(record.strKeyFile) || !storeformat::EqualsIgnoringLatinCase(record.strIdentifier, id))
        std::abort();
    storeformat::SecretBytes keyFile;
    if (storeformat::ReadEntry(p + dirLength, left - dirLength, storeKey, keyFile))
        storeformat::CheckPassword(keyFile.data(), keyFile.size(), password);
    return 0;
}
