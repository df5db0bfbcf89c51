// The cipher against OpenSSL's gost engine (GostReferenceVectors.h, see make-gost-vectors.py) and
// against a literal round-by-round reading of the store format's conventions.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "keystore/Gost28147.h"
#include "tests/keystore/GostReferenceVectors.h"

namespace {

using Bytes = std::vector<uint8_t>;

uint32_t Load32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
void Store32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

Bytes Pattern(size_t n, uint8_t seed) {
    Bytes b(n);
    uint32_t x = 0x9E3779B9u * (seed + 1);
    for (auto& v : b) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        v = static_cast<uint8_t>(x);
    }
    return b;
}

// --- A slow reading of the conventions: S-boxes nibble by nibble, halves exchanged every round.
const uint8_t kCryptoProA[8][16] = {
    {9, 6, 3, 2, 8, 11, 1, 7, 10, 4, 14, 15, 12, 0, 13, 5}, {3, 7, 14, 9, 8, 10, 15, 0, 5, 2, 6, 12, 11, 4, 13, 1},
    {14, 4, 6, 2, 11, 3, 13, 8, 12, 15, 5, 10, 0, 7, 1, 9}, {14, 7, 10, 12, 13, 1, 3, 9, 0, 2, 11, 4, 15, 8, 5, 6},
    {11, 5, 1, 9, 8, 13, 15, 0, 14, 4, 2, 3, 12, 7, 10, 6}, {3, 10, 13, 12, 1, 2, 0, 11, 7, 5, 9, 4, 8, 15, 14, 6},
    {1, 13, 2, 9, 7, 10, 6, 0, 8, 12, 4, 5, 15, 3, 11, 14}, {11, 10, 15, 5, 0, 12, 14, 8, 6, 2, 3, 9, 1, 7, 13, 4},
};

uint32_t SlowF(uint32_t x) {
    uint32_t s = 0;
    for (int i = 0; i < 8; ++i) s |= static_cast<uint32_t>(kCryptoProA[i][(x >> (4 * i)) & 15]) << (4 * i);
    return s << 11 | s >> 21;
}

// Rounds with the given key-word order; result: (N1 before the last round, t of the last round).
void SlowCycle(const GostKey& key, const std::vector<int>& order, uint32_t& n1, uint32_t& n2) {
    uint32_t before = n1, t = 0;
    for (int k : order) {
        before = n1;
        t = n2 ^ SlowF(n1 + key.k[k]);
        n2 = n1;
        n1 = t;
    }
    n1 = before;
    n2 = t;
}

std::vector<int> EncryptOrder() {
    std::vector<int> o;
    for (int r = 0; r < 3; ++r)
        for (int i = 0; i < 8; ++i) o.push_back(i);
    for (int i = 7; i >= 0; --i) o.push_back(i);
    return o;
}

std::vector<int> MacOrder() {
    std::vector<int> o;
    for (int r = 0; r < 2; ++r)
        for (int i = 0; i < 8; ++i) o.push_back(i);
    return o;
}

void SlowMac(const GostKey& key, const uint8_t iv[8], uint8_t filler, const Bytes& data, uint8_t out[8]) {
    uint32_t s1 = Load32(iv), s2 = Load32(iv + 4);
    for (size_t pos = 0; pos < data.size(); pos += 8) {
        uint8_t block[8];
        std::memset(block, filler, 8);
        std::memcpy(block, data.data() + pos, std::min<size_t>(8, data.size() - pos));
        s1 ^= Load32(block);
        s2 ^= Load32(block + 4);
        SlowCycle(key, MacOrder(), s1, s2);
    }
    Store32(out, s1);
    Store32(out + 4, s2);
}

GostKey KeyOf(const Bytes& b) { return GostKey::FromBytes(b.data()); }

TEST(GostCipher, BlockEncryptionMatchesOpenSsl) {
    for (const auto& v : kGostBlockVectors) {
        uint32_t n1 = Load32(v.plain.data()), n2 = Load32(v.plain.data() + 4);
        GostEncryptBlock(KeyOf(v.key), n1, n2);
        uint8_t out[8];
        Store32(out, n1);
        Store32(out + 4, n2);
        EXPECT_EQ(Bytes(out, out + 8), v.cipher);

        Bytes ecb = v.plain;
        GostEcbEncrypt(KeyOf(v.key), ecb.data(), 1);
        EXPECT_EQ(ecb, v.cipher);
    }
}

TEST(GostCipher, EcbEnciphersEveryBlockAlone) {
    const auto& v = kGostBlockVectors[1];
    // Four blocks: the second and fourth are the vector's plain text, so they must give its cipher text.
    Bytes data = Pattern(32, 1);
    std::memcpy(&data[8], v.plain.data(), 8);
    std::memcpy(&data[24], v.plain.data(), 8);
    Bytes first(data.begin(), data.begin() + 8);
    GostEcbEncrypt(KeyOf(v.key), data.data(), 4);
    EXPECT_EQ(Bytes(data.begin() + 8, data.begin() + 16), v.cipher);
    EXPECT_EQ(Bytes(data.begin() + 24, data.end()), v.cipher);
    GostEcbEncrypt(KeyOf(v.key), first.data(), 1);
    EXPECT_EQ(Bytes(data.begin(), data.begin() + 8), first);
}

TEST(GostCipher, CfbMatchesOpenSslForEveryLength) {
    for (const auto& v : kGostCfbVectors) {
        SCOPED_TRACE(v.plain.size());
        const GostKey key = KeyOf(v.key);
        Bytes out(v.plain.size() + 8, 0xCC);
        GostCfbEncrypt(key, v.synchro.data(), v.plain.data(), v.plain.size(), out.data());
        EXPECT_EQ(Bytes(out.begin(), out.begin() + v.plain.size()), v.cipher);
        EXPECT_EQ(Bytes(out.begin() + v.plain.size(), out.end()), Bytes(8, 0xCC)) << "wrote past the length";

        Bytes back(v.cipher.size() + 8, 0xCC);
        GostCfbDecrypt(key, v.synchro.data(), v.cipher.data(), v.cipher.size(), back.data());
        EXPECT_EQ(Bytes(back.begin(), back.begin() + v.plain.size()), v.plain);
        EXPECT_EQ(Bytes(back.begin() + v.plain.size(), back.end()), Bytes(8, 0xCC));

        Bytes inPlace = v.plain;
        GostCfbEncrypt(key, v.synchro.data(), inPlace.data(), inPlace.size(), inPlace.data());
        EXPECT_EQ(inPlace, v.cipher);
        GostCfbDecrypt(key, v.synchro.data(), inPlace.data(), inPlace.size(), inPlace.data());
        EXPECT_EQ(inPlace, v.plain);
    }
}

// OpenSSL's insert is the standard one: zero initial value, zero padding, at least two blocks,
// and the 16-round result taken with the halves the other way round than the store format takes
// them. Composing it from GostMacBlock checks the 16-round transform itself.
TEST(GostCipher, MacTransformMatchesOpenSslStandardInsert) {
    for (const auto& v : kGostStandardMacVectors) {
        SCOPED_TRACE(v.data.size());
        ASSERT_GT(v.data.size(), 8u);
        const GostKey key = KeyOf(v.key);
        uint32_t s1 = 0, s2 = 0;
        for (size_t pos = 0; pos < v.data.size(); pos += 8) {
            uint8_t block[8] = {};
            std::memcpy(block, v.data.data() + pos, std::min<size_t>(8, v.data.size() - pos));
            s1 ^= Load32(block);
            s2 ^= Load32(block + 4);
            GostMacBlock(key, s1, s2);
            std::swap(s1, s2);
        }
        uint8_t mac[8];
        Store32(mac, s1);
        Store32(mac + 4, s2);
        EXPECT_EQ(Bytes(mac, mac + 8), v.mac);
    }
}

TEST(GostCipher, CyclesFollowTheRoundConventions) {
    for (uint8_t seed = 0; seed < 20; ++seed) {
        const Bytes k = Pattern(32, seed), p = Pattern(8, static_cast<uint8_t>(seed + 100));
        const GostKey key = KeyOf(k);
        uint32_t a1 = Load32(p.data()), a2 = Load32(p.data() + 4), b1 = a1, b2 = a2;
        GostEncryptBlock(key, a1, a2);
        SlowCycle(key, EncryptOrder(), b1, b2);
        EXPECT_EQ(a1, b1);
        EXPECT_EQ(a2, b2);
        a1 = b1 = Load32(p.data());
        a2 = b2 = Load32(p.data() + 4);
        GostMacBlock(key, a1, a2);
        SlowCycle(key, MacOrder(), b1, b2);
        EXPECT_EQ(a1, b1);
        EXPECT_EQ(a2, b2);
    }
}

TEST(GostCipher, MacFollowsTheStoreFormatForEveryLength) {
    const GostKey key = KeyOf(Pattern(32, 7));
    const Bytes iv = Pattern(8, 8);
    for (size_t n = 0; n <= 41; ++n) {
        SCOPED_TRACE(n);
        const Bytes data = Pattern(n, static_cast<uint8_t>(n));
        uint8_t fast[8], slow[8];
        GostMac(key, iv.data(), 0xEA, data.data(), n, fast);
        SlowMac(key, iv.data(), 0xEA, data, slow);
        EXPECT_EQ(Bytes(fast, fast + 8), Bytes(slow, slow + 8));
    }
}

TEST(GostCipher, MacUsesFillerOnlyForAPartialLastBlock) {
    const GostKey key = KeyOf(Pattern(32, 9));
    const Bytes iv = Pattern(8, 10);
    const Bytes eight = Pattern(8, 11), thirtyEight = Pattern(38, 12);
    uint8_t a[8], b[8];
    GostMac(key, iv.data(), 0x00, eight.data(), 8, a);
    GostMac(key, iv.data(), 0xEA, eight.data(), 8, b);
    EXPECT_EQ(Bytes(a, a + 8), Bytes(b, b + 8));

    GostMac(key, iv.data(), 0x00, thirtyEight.data(), 38, a);
    GostMac(key, iv.data(), 0xEA, thirtyEight.data(), 38, b);
    EXPECT_NE(Bytes(a, a + 8), Bytes(b, b + 8));
    // 38 bytes: four full blocks, then six data bytes and two filler bytes.
    Bytes padded = thirtyEight;
    padded.push_back(0xEA);
    padded.push_back(0xEA);
    GostMac(key, iv.data(), 0x00, padded.data(), 40, a);
    EXPECT_EQ(Bytes(a, a + 8), Bytes(b, b + 8));

    const Bytes otherIv = Pattern(8, 13);
    GostMac(key, otherIv.data(), 0xEA, thirtyEight.data(), 38, a);
    EXPECT_NE(Bytes(a, a + 8), Bytes(b, b + 8));
}

TEST(GostCipher, MacWordOrderMatters) {
    const GostKey key = KeyOf(Pattern(32, 14));
    const Bytes iv(8, 0), data = Pattern(16, 15);
    uint8_t mac[8];
    GostMac(key, iv.data(), 0, data.data(), 16, mac);
    // The same chain with the halves of each 16-round result exchanged.
    uint32_t s1 = 0, s2 = 0;
    for (size_t pos = 0; pos < 16; pos += 8) {
        s1 ^= Load32(&data[pos]);
        s2 ^= Load32(&data[pos + 4]);
        GostMacBlock(key, s1, s2);
        std::swap(s1, s2);
    }
    EXPECT_NE(Load32(mac), s1);
}

TEST(GostCipher, CfbOverNothingTouchesNothingAndFiveBytesWriteFive) {
    const GostKey key = KeyOf(Pattern(32, 16));
    const Bytes synchro = Pattern(8, 17);
    Bytes out(16, 0x5A);
    const Bytes in = Pattern(16, 18);
    GostCfbEncrypt(key, synchro.data(), in.data(), 0, out.data());
    EXPECT_EQ(out, Bytes(16, 0x5A));
    GostCfbEncrypt(key, synchro.data(), in.data(), 5, out.data());
    EXPECT_EQ(Bytes(out.begin() + 5, out.end()), Bytes(11, 0x5A));
    // Five bytes are the plain text combined with the first bytes of the synchro's encryption.
    uint32_t g1 = Load32(synchro.data()), g2 = Load32(synchro.data() + 4);
    GostEncryptBlock(key, g1, g2);
    uint8_t gamma[8];
    Store32(gamma, g1);
    Store32(gamma + 4, g2);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(out[i], in[i] ^ gamma[i]);
}

TEST(GostCipher, CfbRoundTripsEveryLengthUpTo17) {
    const GostKey key = KeyOf(Pattern(32, 19));
    const Bytes synchro = Pattern(8, 20);
    for (size_t n = 0; n <= 17; ++n) {
        const Bytes plain = Pattern(n, static_cast<uint8_t>(n + 30));
        Bytes c(n), p(n);
        GostCfbEncrypt(key, synchro.data(), plain.data(), n, c.data());
        GostCfbDecrypt(key, synchro.data(), c.data(), n, p.data());
        EXPECT_EQ(p, plain) << n;
    }
}

}  // namespace
