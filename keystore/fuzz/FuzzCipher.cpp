// Cipher feedback must give back its input for any length and any alignment, in place or not.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "keystore/Gost28147.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 40) return 0;
    const GostKey key = GostKey::FromBytes(data);
    const uint8_t* synchro = data + 32;
    const uint8_t* plain = data + 40;
    const size_t n = size - 40;
    std::vector<uint8_t> c(n), p(plain, plain + n);
    GostCfbEncrypt(key, synchro, plain, n, c.data());
    GostCfbDecrypt(key, synchro, c.data(), n, c.data());
    if (n && std::memcmp(c.data(), plain, n) != 0) std::abort();
    GostCfbEncrypt(key, synchro, p.data(), n, p.data());
    GostCfbDecrypt(key, synchro, p.data(), n, p.data());
    if (n && std::memcmp(p.data(), plain, n) != 0) std::abort();
    uint8_t mac[8];
    GostMac(key, synchro, 0xEA, plain, n, mac);
    return 0;
}
