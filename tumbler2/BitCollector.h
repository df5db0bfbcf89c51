#pragma once

#include <cstdint>

// Packs three bits of each sample value into the caller's buffer, low bit first. A byte is
// stored only when all eight of its bits are there, so nothing is written past the buffer.
class BitCollector {
public:
    enum class Result { Collected, Full };

    // Longest buffer whose bit count still fits the progress bar's signed 32-bit range.
    static const uint32_t kMaxLength = 0x0FFFFFFFu;

    // pBuffer holds nLength bytes (at most kMaxLength); it is not cleared here.
    BitCollector(uint8_t* pBuffer, uint32_t nLength);

    // Full means the buffer was already full before this value: the dialog ends then and
    // the value is dropped.
    Result Add(uint8_t nValue);

    uint32_t Target() const { return m_nTarget; }
    uint32_t Progress() const { return m_nProgress; }
    // May exceed 100 on the last sample before the dialog closes.
    uint32_t Percent() const;
    uint32_t BytesWritten() const { return m_nIndex; }

private:
    uint8_t* m_pBuffer;
    uint32_t m_nTarget;
    uint8_t m_nCurrentByte = 0;
    unsigned m_nBitsInCurrent = 0;
    uint32_t m_nTotal = 0;
    uint32_t m_nIndex = 0;
    uint32_t m_nProgress = 0;
};
