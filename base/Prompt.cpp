/*
 * Sends the run's questions to one process-wide prompt and works out default answers from a
 * message box's button set. AskRun packs its arguments into a PromptQuestion for whatever
 * RunPrompt returns; until a prompt is set, that is the silent one, which answers through
 * DefaultAnswer and ButtonsOf. The pointer is not owned: a prompt must stay alive until another,
 * or null, replaces it.
 */
#include "base/Prompt.h"

#include <atomic>

namespace {
DefaultAnswerPrompt g_defaultAnswers;
// Set on the main thread before a worker asks; read by whichever thread asks.
std::atomic<Prompt*> g_prompt{nullptr};
} // namespace

Prompt& RunPrompt()
{
    Prompt* prompt = g_prompt.load();
    return prompt ? *prompt : g_defaultAnswers;
}

void SetRunPrompt(Prompt* prompt) { g_prompt.store(prompt); }

int AskRun(const std::string& text, UINT buttons, UINT icon, int defaultAnswer, UINT messageId)
{
    PromptQuestion question;
    question.strText = text;
    question.nButtons = buttons;
    question.nIcon = icon;
    question.nDefault = defaultAnswer;
    question.nMessageId = messageId;
    return RunPrompt().Ask(question);
}

PromptButtons ButtonsOf(UINT buttons)
{
    PromptButtons set;
    auto add = [&set](int id) { set.ids[set.nCount++] = id; };
    // The mask drops icon and default-button flags. An unknown set counts as a lone OK, so there
    // is at least one button and DefaultAnswer can rely on ids[0].
    switch (buttons & MB_TYPEMASK) {
    case MB_OKCANCEL: add(IDOK); add(IDCANCEL); break;
    case MB_ABORTRETRYIGNORE: add(IDABORT); add(IDRETRY); add(IDIGNORE); break;
    case MB_YESNOCANCEL: add(IDYES); add(IDNO); add(IDCANCEL); break;
    case MB_YESNO: add(IDYES); add(IDNO); break;
    case MB_RETRYCANCEL: add(IDRETRY); add(IDCANCEL); break;
    default: add(IDOK); break;
    }
    return set;
}

int DefaultAnswer(const PromptQuestion& question)
{
    PromptButtons set = ButtonsOf(question.nButtons);
    for (int i = 0; i < set.nCount; ++i)
        if (set.ids[i] == question.nDefault)
            return question.nDefault;
    // No default, or one the box does not have: the box itself would start on its first button.
    return set.ids[0];
}

std::string AnswerName(int answer)
{
    switch (answer) {
    case IDOK: return "OK";
    case IDCANCEL: return "Cancel";
    case IDYES: return "Yes";
    case IDNO: return "No";
    case IDRETRY: return "Retry";
    case IDABORT: return "Abort";
    case IDIGNORE: return "Ignore";
    default: return std::to_string(answer);
    }
}
