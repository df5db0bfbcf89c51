#pragma once

#include <cstdint>

// The 32-bit shift-register generator behind BioRandom. Window messages step it; every
// user sample folds a time-stamp value into it before a byte is drawn.
class BioRandomGenerator {
public:
    explicit BioRandomGenerator(uint16_t nSeedTimeStamp);

    // The seed keeps the complement of the time stamp in the high half, so it is never zero.
    static uint32_t Seed(uint16_t nTimeStamp);
    static uint32_t Step(uint32_t nState);
    // Folds a time-stamp value into the state; the result is never zero.
    static uint32_t Mix(uint32_t nState, uint16_t nTimeStamp);
    static uint8_t Output(uint32_t nState);

    void Advance() { m_nState = Step(m_nState); }
    // Mixes in the time stamp, runs 32 steps and returns the value drawn from the new state.
    uint8_t Sample(uint16_t nTimeStamp);

    uint32_t State() const { return m_nState; }

private:
    uint32_t m_nState;
};
