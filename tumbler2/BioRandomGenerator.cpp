#include "tumbler2/BioRandomGenerator.h"

namespace {
const uint32_t kFeedback = 0x400007u;
const int kStepsPerSample = 32;
} // namespace

BioRandomGenerator::BioRandomGenerator(uint16_t nSeedTimeStamp) : m_nState(Seed(nSeedTimeStamp)) {}

uint32_t BioRandomGenerator::Seed(uint16_t nTimeStamp)
{
    const uint32_t t = nTimeStamp;
    return ((~t & 0xFFFFu) << 16) | t;
}

uint32_t BioRandomGenerator::Step(uint32_t nState)
{
    const uint32_t feedback = (nState & 0x80000000u) ? kFeedback : 0u;
    return (nState << 1) ^ feedback;
}

uint32_t BioRandomGenerator::Mix(uint32_t nState, uint16_t nTimeStamp)
{
    const uint32_t t = nTimeStamp;
    const uint32_t mix = 0x80000000u | ((~t & 0xFFFEu) << 15) | (t >> 1);
    uint32_t mixed = nState ^ mix;
    if (mixed == 0)
        mixed = nState ^ (((t & 0xFFFEu) << 15) | ((t ^ 0x1FFFEu) >> 1));
    return mixed;
}

uint8_t BioRandomGenerator::Output(uint32_t nState)
{
    const uint32_t scrambled = nState * 0x8C799u - 0x5ED6A7u;
    return static_cast<uint8_t>(scrambled >> 16);
}

uint8_t BioRandomGenerator::Sample(uint16_t nTimeStamp)
{
    m_nState = Mix(m_nState, nTimeStamp);
    for (int i = 0; i < kStepsPerSample; ++i)
        Advance();
    return Output(m_nState);
}
