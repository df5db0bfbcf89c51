#include "engine/MediaLoopGuard.h"

bool MediaLoopGuard::OnNeedMedia(const std::string& source)
{
    if (m_bStarted && source == m_strSource) {
        // Counted once; a retry chosen by the user gets a fresh round.
        OnCopyEnded();
        return true;
    }
    m_strSource = source;
    m_bStarted = false;
    return false;
}

void MediaLoopGuard::OnStartCopy()
{
    if (!m_strSource.empty())
        m_bStarted = true;
}

void MediaLoopGuard::OnCopyEnded()
{
    m_strSource.clear();
    m_bStarted = false;
}
