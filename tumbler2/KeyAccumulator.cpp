#include "tumbler2/KeyAccumulator.h"

namespace {
const uint32_t kLimit = 191;
}

bool KeyAccumulator::Release(uint32_t nVirtualKey)
{
    m_nValue += nVirtualKey;
    if (m_nValue <= kLimit)
        return false;
    m_nValue %= kLimit;
    return true;
}
