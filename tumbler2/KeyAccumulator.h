#pragma once

#include <cstdint>

// Sums the codes of released keys; each time the sum passes 191 a sample is due and the
// remainder modulo 191 carries over to the next one.
class KeyAccumulator {
public:
    // Returns true when this release calls for a sample.
    bool Release(uint32_t nVirtualKey);
    uint32_t Value() const { return m_nValue; }

private:
    uint32_t m_nValue = 0;
};
