#include "engine/MediaLoopGuard.h"

bool MediaLoopGuard::OnNeedMedia(const std::string& source, std::string* startedTarget)
{
    if (m_bStarted && source == m_strSource) {
        if (startedTarget)
            *startedTarget = m_strTarget;
        // Counted once; a retry chosen by the user gets a fresh round.
        OnCopyEnded();
        return true;
    }
    m_strSource = source;
    m_strTarget.clear();
    m_bStarted = false;
    return false;
}

void MediaLoopGuard::OnStartCopy(const std::string& target)
{
    if (m_strSource.empty())
        return;
    m_strTarget = target;
    m_bStarted = true;
}

void MediaLoopGuard::OnCopyEnded()
{
    m_strSource.clear();
    m_strTarget.clear();
    m_bStarted = false;
}
