#include "keystore/Gost28147.h"

#include <cstring>

namespace {

// id-Gost28147-89-CryptoPro-A-ParamSet (RFC 4357, OID 1.2.643.2.2.31.1); row 0 substitutes the
// lowest nibble of the word.
constexpr uint8_t kSBoxes[8][16] = {
    {0x9, 0x6, 0x3, 0x2, 0x8, 0xB, 0x1, 0x7, 0xA, 0x4, 0xE, 0xF, 0xC, 0x0, 0xD, 0x5},
    {0x3, 0x7, 0xE, 0x9, 0x8, 0xA, 0xF, 0x0, 0x5, 0x2, 0x6, 0xC, 0xB, 0x4, 0xD, 0x1},
    {0xE, 0x4, 0x6, 0x2, 0xB, 0x3, 0xD, 0x8, 0xC, 0xF, 0x5, 0xA, 0x0, 0x7, 0x1, 0x9},
    {0xE, 0x7, 0xA, 0xC, 0xD, 0x1, 0x3, 0x9, 0x0, 0x2, 0xB, 0x4, 0xF, 0x8, 0x5, 0x6},
    {0xB, 0x5, 0x1, 0x9, 0x8, 0xD, 0xF, 0x0, 0xE, 0x4, 0x2, 0x3, 0xC, 0x7, 0xA, 0x6},
    {0x3, 0xA, 0xD, 0xC, 0x1, 0x2, 0x0, 0xB, 0x7, 0x5, 0x9, 0x4, 0x8, 0xF, 0xE, 0x6},
    {0x1, 0xD, 0x2, 0x9, 0x7, 0xA, 0x6, 0x0, 0x8, 0xC, 0x4, 0x5, 0xF, 0x3, 0xB, 0xE},
    {0xB, 0xA, 0xF, 0x5, 0x0, 0xC, 0xE, 0x8, 0x6, 0x2, 0x3, 0x9, 0x1, 0x7, 0xD, 0x4},
};

struct SubstitutionTables {
    uint32_t t[4][256];
};

// Computed by the compiler: the tables are constant data, never built at run time.
constexpr SubstitutionTables BuildTables() {
    SubstitutionTables tables{};
    for (int b = 0; b < 4; ++b)
        for (int x = 0; x < 256; ++x)
            tables.t[b][x] = (static_cast<uint32_t>(kSBoxes[2 * b + 1][x >> 4]) << 4 |
                              kSBoxes[2 * b][x & 15])
                             << (8 * b);
    return tables;
}

alignas(64) constexpr SubstitutionTables kTables = BuildTables();

inline uint32_t F(uint32_t x) {
    const uint32_t s = kTables.t[0][x & 0xFF] | kTables.t[1][(x >> 8) & 0xFF] |
                       kTables.t[2][(x >> 16) & 0xFF] | kTables.t[3][x >> 24];
    return (s << 11) | (s >> 21);
}

inline uint32_t Load32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

inline void Store32(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}

// Two rounds with the halves renamed instead of exchanged.
#define GOST_ROUNDS2(ka, kb) \
    n2 ^= F(n1 + (ka));      \
    n1 ^= F(n2 + (kb));

inline void Encrypt(const uint32_t* k, uint32_t& a, uint32_t& b) {
    uint32_t n1 = a, n2 = b;
    const uint32_t k0 = k[0], k1 = k[1], k2 = k[2], k3 = k[3], k4 = k[4], k5 = k[5], k6 = k[6], k7 = k[7];
    for (int i = 0; i < 3; ++i) {
        GOST_ROUNDS2(k0, k1) GOST_ROUNDS2(k2, k3) GOST_ROUNDS2(k4, k5) GOST_ROUNDS2(k6, k7)
    }
    GOST_ROUNDS2(k7, k6) GOST_ROUNDS2(k5, k4) GOST_ROUNDS2(k3, k2) GOST_ROUNDS2(k1, k0)
    // The last round's exchange is not made.
    a = n2;
    b = n1;
}

inline void MacTransform(const uint32_t* k, uint32_t& a, uint32_t& b) {
    uint32_t n1 = a, n2 = b;
    for (int i = 0; i < 2; ++i) {
        GOST_ROUNDS2(k[0], k[1]) GOST_ROUNDS2(k[2], k[3]) GOST_ROUNDS2(k[4], k[5]) GOST_ROUNDS2(k[6], k[7])
    }
    a = n2;
    b = n1;
}

#undef GOST_ROUNDS2

template <bool Decrypt>
void Cfb(const GostKey& key, const uint8_t synchro[8], const uint8_t* input, size_t length, uint8_t* output) {
    uint32_t r1 = Load32(synchro), r2 = Load32(synchro + 4);
    size_t pos = 0;
    for (; length - pos >= 8; pos += 8) {
        Encrypt(key.k, r1, r2);
        const uint32_t in1 = Load32(input + pos), in2 = Load32(input + pos + 4);
        const uint32_t out1 = in1 ^ r1, out2 = in2 ^ r2;
        Store32(output + pos, out1);
        Store32(output + pos + 4, out2);
        // The register takes the cipher text: the output when enciphering, the input when deciphering.
        r1 = Decrypt ? in1 : out1;
        r2 = Decrypt ? in2 : out2;
    }
    if (pos < length) {
        Encrypt(key.k, r1, r2);
        uint8_t gamma[8];
        Store32(gamma, r1);
        Store32(gamma + 4, r2);
        for (size_t i = 0; pos + i < length; ++i) output[pos + i] = input[pos + i] ^ gamma[i];
    }
}

}  // namespace

GostKey GostKey::FromBytes(const uint8_t bytes[32]) {
    GostKey key;
    for (int i = 0; i < 8; ++i) key.k[i] = Load32(bytes + 4 * i);
    return key;
}

void GostKey::Wipe() {
    volatile uint32_t* p = k;
    for (int i = 0; i < 8; ++i) p[i] = 0;
}

void GostEncryptBlock(const GostKey& key, uint32_t& n1, uint32_t& n2) { Encrypt(key.k, n1, n2); }

void GostMacBlock(const GostKey& key, uint32_t& n1, uint32_t& n2) { MacTransform(key.k, n1, n2); }

void GostEcbEncrypt(const GostKey& key, uint8_t* data, size_t blockCount) {
    for (size_t i = 0; i < blockCount; ++i, data += 8) {
        uint32_t n1 = Load32(data), n2 = Load32(data + 4);
        Encrypt(key.k, n1, n2);
        Store32(data, n1);
        Store32(data + 4, n2);
    }
}

void GostCfbEncrypt(const GostKey& key, const uint8_t synchro[8], const uint8_t* input, size_t length,
                    uint8_t* output) {
    Cfb<false>(key, synchro, input, length, output);
}

void GostCfbDecrypt(const GostKey& key, const uint8_t synchro[8], const uint8_t* input, size_t length,
                    uint8_t* output) {
    Cfb<true>(key, synchro, input, length, output);
}

void GostMac(const GostKey& key, const uint8_t initialValue[8], uint8_t filler, const uint8_t* data,
             size_t length, uint8_t mac[8]) {
    uint32_t s1 = Load32(initialValue), s2 = Load32(initialValue + 4);
    size_t pos = 0;
    for (; length - pos >= 8; pos += 8) {
        s1 ^= Load32(data + pos);
        s2 ^= Load32(data + pos + 4);
        MacTransform(key.k, s1, s2);
    }
    if (pos < length) {
        uint8_t last[8];
        std::memset(last, filler, sizeof last);
        std::memcpy(last, data + pos, length - pos);
        s1 ^= Load32(last);
        s2 ^= Load32(last + 4);
        MacTransform(key.k, s1, s2);
    }
    Store32(mac, s1);
    Store32(mac + 4, s2);
}
