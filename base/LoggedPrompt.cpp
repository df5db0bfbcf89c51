#include "base/LoggedPrompt.h"

#include "base/SetupLog.h"

std::string AnswerLine(int answer, const std::string& text) { return "Answered " + AnswerName(answer) + " to: " + text; }

int LoggedPrompt::Ask(const PromptQuestion& question)
{
    int answer = m_inner.Ask(question);
    if (answer == 0) {
        // The box (or the system's dialog) could not be put: the caller goes on as for no answer.
        DWORD error = GetLastError();
        m_log.Printf("Can't ask (error %lu): ", static_cast<unsigned long>(error)).Write(question.strText).EndLine();
        SetLastError(error);
        return answer;
    }
    m_log.Write(AnswerLine(answer, question.strText)).EndLine();
    return answer;
}
