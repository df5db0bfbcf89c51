#pragma once
#include <cstddef>
#include <cstdint>

// GOST 28147-89 as the key distribution store uses it: little-endian words, the S-boxes of
// id-Gost28147-89-CryptoPro-A-ParamSet (RFC 4357), no key meshing. Free of Win32 so that the
// fuzzers and the benchmark build it on Linux too.

// The eight key words K0..K7, word i from key bytes 4i..4i+3 (little-endian).
struct GostKey {
    uint32_t k[8];
    static GostKey FromBytes(const uint8_t bytes[32]);
    void Wipe();
};

// The 32-round encryption cycle.
void GostEncryptBlock(const GostKey& key, uint32_t& n1, uint32_t& n2);
// The 16-round transform of the imitation insert; its result words come in the same order as
// those of the encryption cycle (the store format depends on this order).
void GostMacBlock(const GostKey& key, uint32_t& n1, uint32_t& n2);

// Electronic code book: each 8-byte block replaced by its encryption.
void GostEcbEncrypt(const GostKey& key, uint8_t* data, size_t blockCount);
// Cipher feedback for any length; input and output may be the same buffer.
void GostCfbEncrypt(const GostKey& key, const uint8_t synchro[8], const uint8_t* input, size_t length,
                    uint8_t* output);
void GostCfbDecrypt(const GostKey& key, const uint8_t synchro[8], const uint8_t* input, size_t length,
                    uint8_t* output);
// Imitation insert; a last partial block is completed with `filler`. The store compares mac[0..3].
void GostMac(const GostKey& key, const uint8_t initialValue[8], uint8_t filler, const uint8_t* data,
             size_t length, uint8_t mac[8]);
