#pragma once

#include <cstdint>

// Turns mouse movement into samples: a sample is due when a stroke at least as long as the
// threshold turns back in either axis. Shorter movements are not recorded at all, so jitter
// around one point never produces a sample.
class StrokeTracker {
public:
    // The squared tenth of the window's diagonal, in squared pixels.
    static uint32_t Threshold(uint32_t nWidth, uint32_t nHeight);

    explicit StrokeTracker(uint32_t nThreshold = 0) : m_nThreshold(nThreshold) {}
    void SetThreshold(uint32_t nThreshold) { m_nThreshold = nThreshold; }
    uint32_t Threshold() const { return m_nThreshold; }

    // Returns true when this movement calls for a sample.
    bool Move(int32_t x, int32_t y);

private:
    static int Direction(int64_t nDelta) { return nDelta > 0 ? 1 : -1; }

    uint32_t m_nThreshold;
    int32_t m_nLastX = 0;
    int32_t m_nLastY = 0;
    int m_nLastDirectionX = 0;
    int m_nLastDirectionY = 0;
};
