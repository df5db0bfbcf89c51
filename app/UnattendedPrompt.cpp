#include "app/UnattendedPrompt.h"

namespace {
// The button that ends a retry loop.
int GiveUpAnswer(const PromptQuestion& question)
{
    PromptButtons buttons = ButtonsOf(question.nButtons);
    for (int i = 0; i < buttons.nCount; ++i)
        if (buttons.ids[i] == IDCANCEL || buttons.ids[i] == IDABORT)
            return buttons.ids[i];
    return IDRETRY;
}
} // namespace

int UnattendedPrompt::Ask(const PromptQuestion& question)
{
    int answer = DefaultAnswer(question);
    if (answer != IDRETRY) {
        m_strRetried.clear();
        m_nRepeats = 0;
        return answer;
    }
    if (question.strText == m_strRetried) {
        ++m_nRepeats;
    } else {
        m_strRetried = question.strText;
        m_nRepeats = 0;
    }
    if (m_nRepeats >= m_nRetries) {
        m_strRetried.clear();
        m_nRepeats = 0;
        return GiveUpAnswer(question);
    }
    if (m_nRepeats > 0)
        Sleep(m_dwPauseMs);
    return IDRETRY;
}
