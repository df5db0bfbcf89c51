#pragma once

#include <cstdint>

#include "tumbler2/BioRandomGenerator.h"
#include "tumbler2/BitCollector.h"
#include "tumbler2/KeyAccumulator.h"
#include "tumbler2/StrokeTracker.h"

// Everything BioRandom computes, free of windows: the dialog hands it the time-stamp values
// and the user's events and shows what it reports.
class BioRandomCollector {
public:
    enum class Event {
        None,     // nothing to show
        Progress, // a sample was collected: show Bits().Progress() and Bits().Percent()
        Full      // the buffer was full before this sample: end the dialog with OK
    };

    BioRandomCollector(uint8_t* pBuffer, uint32_t nLength, uint16_t nSeedTimeStamp);

    void SetWindowSize(uint32_t nWidth, uint32_t nHeight);
    // Called for every message of the dialog's loop before it is dispatched.
    void OnMessage() { m_generator.Advance(); }
    Event OnMouseMove(int32_t x, int32_t y, uint16_t nTimeStamp);
    Event OnKeyUp(uint32_t nVirtualKey, uint16_t nTimeStamp);
    Event TakeSample(uint16_t nTimeStamp);

    const BitCollector& Bits() const { return m_bits; }
    const BioRandomGenerator& Generator() const { return m_generator; }
    const StrokeTracker& Strokes() const { return m_strokes; }

private:
    BioRandomGenerator m_generator;
    BitCollector m_bits;
    StrokeTracker m_strokes;
    KeyAccumulator m_keys;
};
