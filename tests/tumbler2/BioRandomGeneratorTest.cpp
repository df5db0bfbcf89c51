#include "tumbler2/BioRandomGenerator.h"

#include <gtest/gtest.h>

namespace {

struct StateCase {
    uint32_t nInput;
    uint32_t nExpected;
};

TEST(BioRandomGeneratorTest, StepShiftsAndFeedsBackTheTopBit)
{
    const StateCase cases[] = {
        {0x00000001u, 0x00000002u},
        {0x40000000u, 0x80000000u},  // the top bit arrives but was not set before the shift
        {0x80000000u, 0x00400007u},
        {0xC0000001u, 0x80400005u},
        {0xFFFFFFFFu, 0xFFBFFFF9u},
        {0x12345678u, 0x2468ACF0u},
    };
    for (const StateCase& c : cases)
        EXPECT_EQ(c.nExpected, BioRandomGenerator::Step(c.nInput)) << std::hex << c.nInput;
}

TEST(BioRandomGeneratorTest, SeedPutsTheComplementInTheHighHalf)
{
    const StateCase cases[] = {
        {0x0000u, 0xFFFF0000u},
        {0x1234u, 0xEDCB1234u},
        {0xFFFFu, 0x0000FFFFu},
    };
    for (const StateCase& c : cases) {
        EXPECT_EQ(c.nExpected, BioRandomGenerator::Seed(static_cast<uint16_t>(c.nInput))) << std::hex << c.nInput;
        EXPECT_EQ(c.nExpected, BioRandomGenerator(static_cast<uint16_t>(c.nInput)).State());
    }
}

TEST(BioRandomGeneratorTest, MixFoldsTheTimeStampIntoTheState)
{
    struct Case {
        uint32_t nState;
        uint16_t nTimeStamp;
        uint32_t nExpected;
    };
    const Case cases[] = {
        {0x00000000u, 0x0000u, 0xFFFF0000u},
        {0x00000000u, 0x1234u, 0xF6E5091Au},
        {0xDEADBEEFu, 0xFFFFu, 0x5EADC110u},
        {0x12345678u, 0x0001u, 0xEDCB5678u},  // bit 0 of the time stamp is dropped
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.nExpected, BioRandomGenerator::Mix(c.nState, c.nTimeStamp)) << std::hex << c.nState << " " << c.nTimeStamp;
}

TEST(BioRandomGeneratorTest, MixNeverGivesZero)
{
    // A state equal to the mixing value would cancel out; the second formula applies then.
    struct Case {
        uint32_t nState;
        uint16_t nTimeStamp;
    };
    const Case cases[] = {
        {0xFFFF0000u, 0x0000u},
        {0xFFFF0000u, 0x0001u},
        {0xF6E5091Au, 0x1234u},
        {0x80007FFFu, 0xFFFFu},
    };
    for (const Case& c : cases)
        EXPECT_EQ(0xFFFFFFFFu, BioRandomGenerator::Mix(c.nState, c.nTimeStamp)) << std::hex << c.nState;
}

TEST(BioRandomGeneratorTest, OutputIsBits16To23OfTheScrambledState)
{
    struct Case {
        uint32_t nState;
        uint8_t nExpected;
    };
    const Case cases[] = {
        {0x00000000u, 0xA1u},  // 0 - 0x5ED6A7 wraps
        {0x00000001u, 0xA9u},
        {0x12345678u, 0xE0u},
        {0xFFFFFFFFu, 0x98u},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.nExpected, BioRandomGenerator::Output(c.nState)) << std::hex << c.nState;
}

TEST(BioRandomGeneratorTest, SampleMixesThenRuns32Steps)
{
    BioRandomGenerator generator(0x1234);
    EXPECT_EQ(0x71u, generator.Sample(0x0BCD));
    EXPECT_EQ(0xEDA7AED6u, generator.State());
}

TEST(BioRandomGeneratorTest, AdvanceIsOneStep)
{
    BioRandomGenerator generator(0x0000);
    generator.Advance();
    EXPECT_EQ(BioRandomGenerator::Step(0xFFFF0000u), generator.State());
    EXPECT_EQ(0xFFBE0007u, generator.State());
}

}  // namespace
