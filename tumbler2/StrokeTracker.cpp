#include "tumbler2/StrokeTracker.h"

uint32_t StrokeTracker::Threshold(uint32_t nWidth, uint32_t nHeight)
{
    return (nWidth * nWidth + nHeight * nHeight) / 100u;
}

bool StrokeTracker::Move(int32_t x, int32_t y)
{
    const int64_t dx = int64_t(x) - m_nLastX;
    const int64_t dy = int64_t(y) - m_nLastY;
    const int directionX = Direction(dx);
    const int directionY = Direction(dy);
    // Squares taken modulo 2^32 on purpose: the distance is an unsigned 32-bit value.
    const uint32_t ux = static_cast<uint32_t>(dx);
    const uint32_t uy = static_cast<uint32_t>(dy);
    const uint32_t distance = ux * ux + uy * uy;

    const bool reversal = m_nLastDirectionX * directionX == -1 || m_nLastDirectionY * directionY == -1;
    if (distance < m_nThreshold)
        return false;
    m_nLastX = x;
    m_nLastY = y;
    m_nLastDirectionX = directionX;
    m_nLastDirectionY = directionY;
    return reversal;
}
