#include "tumbler2/BitCollector.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

const uint8_t kGuard = 0xCD;

// A zeroed buffer of nLength bytes followed by guard bytes that must never change.
struct GuardedBuffer {
    explicit GuardedBuffer(uint32_t nLength) : bytes(nLength + 8, kGuard), nLength(nLength)
    {
        for (uint32_t i = 0; i < nLength; ++i)
            bytes[i] = 0;
    }
    bool GuardIntact() const
    {
        for (size_t i = nLength; i < bytes.size(); ++i)
            if (bytes[i] != kGuard)
                return false;
        return true;
    }
    std::vector<uint8_t> bytes;
    uint32_t nLength;
};

TEST(BitCollectorTest, LengthZeroIsFullAtTheFirstValue)
{
    GuardedBuffer buffer(0);
    BitCollector bits(buffer.bytes.data(), 0);
    EXPECT_EQ(BitCollector::Result::Full, bits.Add(0x07));
    EXPECT_EQ(0u, bits.Progress());
    EXPECT_EQ(0u, bits.BytesWritten());
    EXPECT_TRUE(buffer.GuardIntact());
}

TEST(BitCollectorTest, LengthOneTakesThreeValuesAndClosesAtTheFourth)
{
    GuardedBuffer buffer(1);
    BitCollector bits(buffer.bytes.data(), 1);
    struct Step {
        uint8_t nValue;
        uint32_t nProgress;
        uint32_t nPercent;
    };
    const Step steps[] = {{0x05, 3, 37}, {0x03, 6, 75}, {0x06, 9, 112}};
    for (const Step& s : steps) {
        ASSERT_EQ(BitCollector::Result::Collected, bits.Add(s.nValue));
        EXPECT_EQ(s.nProgress, bits.Progress());
        EXPECT_EQ(s.nPercent, bits.Percent());
    }
    // Bits 1,0,1 | 1,1,0 | 0,1 and the ninth bit dropped.
    EXPECT_EQ(0x9D, buffer.bytes[0]);
    EXPECT_EQ(1u, bits.BytesWritten());
    EXPECT_EQ(BitCollector::Result::Full, bits.Add(0x07));
    EXPECT_EQ(9u, bits.Progress());
    EXPECT_EQ(0x9D, buffer.bytes[0]);
    EXPECT_TRUE(buffer.GuardIntact());
}

TEST(BitCollectorTest, OnlyTheLowThreeBitsOfAValueCount)
{
    GuardedBuffer buffer(1);
    BitCollector bits(buffer.bytes.data(), 1);
    bits.Add(0xFF);
    bits.Add(0xFF);
    bits.Add(0xF8);
    EXPECT_EQ(0x3F, buffer.bytes[0]);
}

TEST(BitCollectorTest, SeveralBytesArePackedLowBitFirst)
{
    GuardedBuffer buffer(3);
    BitCollector bits(buffer.bytes.data(), 3);
    const uint8_t expectedWritten[] = {0, 0, 1, 1, 1, 2, 2, 3};
    for (uint8_t v = 0; v < 8; ++v) {
        ASSERT_EQ(BitCollector::Result::Collected, bits.Add(v));
        EXPECT_EQ(expectedWritten[v], bits.BytesWritten()) << "after value " << int(v);
    }
    EXPECT_EQ(0x88, buffer.bytes[0]);
    EXPECT_EQ(0xC6, buffer.bytes[1]);
    EXPECT_EQ(0xFA, buffer.bytes[2]);
    EXPECT_EQ(100u, bits.Percent());
    EXPECT_EQ(BitCollector::Result::Full, bits.Add(0x07));
    EXPECT_TRUE(buffer.GuardIntact());
}

TEST(BitCollectorTest, ClosesAtTheFirstValueAfterTheTarget)
{
    struct Case {
        uint32_t nLength;
        int nCollected;  // values taken before the closing one
        uint32_t nLastPercent;
    };
    const Case cases[] = {{1, 3, 112}, {2, 6, 112}, {3, 8, 100}, {4, 11, 103}, {16, 43, 100}};
    for (const Case& c : cases) {
        GuardedBuffer buffer(c.nLength);
        BitCollector bits(buffer.bytes.data(), c.nLength);
        int collected = 0;
        while (bits.Add(0x07) == BitCollector::Result::Collected && collected < 1000)
            ++collected;
        EXPECT_EQ(c.nCollected, collected) << "length " << c.nLength;
        EXPECT_EQ(c.nLastPercent, bits.Percent()) << "length " << c.nLength;
        EXPECT_EQ(c.nLength, bits.BytesWritten());
        for (uint32_t i = 0; i < c.nLength; ++i)
            EXPECT_EQ(0xFF, buffer.bytes[i]);
        EXPECT_TRUE(buffer.GuardIntact()) << "length " << c.nLength;
    }
}

TEST(BitCollectorTest, PercentDoesNotWrapOnALongBuffer)
{
    // 42949674 bits: times 100 no longer fits 32 bits.
    const uint32_t nValues = 14316558;
    std::vector<uint8_t> buffer(nValues * 3 / 8 + 1);
    BitCollector bits(buffer.data(), BitCollector::kMaxLength);
    for (uint32_t i = 0; i < nValues; ++i)
        bits.Add(0);
    EXPECT_EQ(42949674u, bits.Progress());
    EXPECT_EQ(2u, bits.Percent());
}

}  // namespace
