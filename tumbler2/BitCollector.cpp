#include "tumbler2/BitCollector.h"

namespace {
const int kBitsPerSample = 3;
}

BitCollector::BitCollector(uint8_t* pBuffer, uint32_t nLength) : m_pBuffer(pBuffer), m_nTarget(nLength * 8u) {}

BitCollector::Result BitCollector::Add(uint8_t nValue)
{
    if (m_nProgress >= m_nTarget)
        return Result::Full;
    for (int i = 0; i < kBitsPerSample; ++i) {
        ++m_nTotal;
        if (nValue & (1u << i))
            m_nCurrentByte = static_cast<uint8_t>(m_nCurrentByte | (1u << m_nBitsInCurrent));
        if (++m_nBitsInCurrent == 8) {
            m_pBuffer[m_nIndex++] = m_nCurrentByte;
            m_nCurrentByte = 0;
            m_nBitsInCurrent = 0;
        }
    }
    m_nProgress = m_nTotal;
    return Result::Collected;
}

uint32_t BitCollector::Percent() const
{
    if (m_nTarget == 0)
        return 0;
    // 64-bit so that large buffers do not wrap the product.
    return static_cast<uint32_t>(uint64_t(m_nTotal) * 100u / m_nTarget);
}
