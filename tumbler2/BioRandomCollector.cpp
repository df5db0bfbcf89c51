#include "tumbler2/BioRandomCollector.h"

BioRandomCollector::BioRandomCollector(uint8_t* pBuffer, uint32_t nLength, uint16_t nSeedTimeStamp)
    : m_generator(nSeedTimeStamp), m_bits(pBuffer, nLength)
{
}

void BioRandomCollector::SetWindowSize(uint32_t nWidth, uint32_t nHeight)
{
    m_strokes.SetThreshold(StrokeTracker::Threshold(nWidth, nHeight));
}

BioRandomCollector::Event BioRandomCollector::OnMouseMove(int32_t x, int32_t y, uint16_t nTimeStamp)
{
    return m_strokes.Move(x, y) ? TakeSample(nTimeStamp) : Event::None;
}

BioRandomCollector::Event BioRandomCollector::OnKeyUp(uint32_t nVirtualKey, uint16_t nTimeStamp)
{
    return m_keys.Release(nVirtualKey) ? TakeSample(nTimeStamp) : Event::None;
}

BioRandomCollector::Event BioRandomCollector::TakeSample(uint16_t nTimeStamp)
{
    const uint8_t value = m_generator.Sample(nTimeStamp);
    return m_bits.Add(value) == BitCollector::Result::Full ? Event::Full : Event::Progress;
}
