#pragma once
#include <windows.h>

#include <functional>
#include <string>

// One question or message of the run, as a message box would put it.
struct PromptQuestion {
    std::string strText;
    std::string strCaption;   // empty: the run's caption (the setup title)
    UINT nButtons = MB_OK;    // MB_OK, MB_OKCANCEL, MB_YESNO, MB_YESNOCANCEL, MB_RETRYCANCEL, MB_ABORTRETRYIGNORE
    UINT nIcon = 0;           // MB_ICONERROR, MB_ICONWARNING, MB_ICONQUESTION, MB_ICONINFORMATION or 0
    int nDefault = 0;         // the answer of the default button (IDYES, IDNO, ...); 0: the first button
    UINT nMessageId = 0;      // the string-table number of the text, 0 when it has none
    // A dialog of the system that asks this question itself (a disk or restart prompt): a prompt
    // that shows questions calls it instead of a box. It answers with a button id, 0 when it
    // failed.
    std::function<int()> showSystemDialog;
};

// Every message box and question of a run goes through one prompt: the application decides
// whether it is shown (owned by the run's top window), answered by itself without being shown
// (an unattended run) or answered by a test. The answer is the button's id (IDOK, IDYES, ...);
// 0 when the question could not be put, with the thread's last error saying why.
class Prompt {
public:
    virtual int Ask(const PromptQuestion& question) = 0;

protected:
    ~Prompt() = default;
};

// The prompt of the process. Until the application sets one, every question is answered with
// its default button and shown to nobody, so that no library code can wait on a box.
Prompt& RunPrompt();
// Null puts the silent default back.
void SetRunPrompt(Prompt* prompt);

// Asks the run's prompt; a shorthand for the common case.
int AskRun(const std::string& text, UINT buttons, UINT icon = 0, int defaultAnswer = 0, UINT messageId = 0);

// The answer the default button gives for `question` (the first button unless told otherwise).
int DefaultAnswer(const PromptQuestion& question);

// The buttons a button set shows, left to right (at most three; the rest 0).
struct PromptButtons {
    int ids[3] = {0, 0, 0};
    int nCount = 0;
};
PromptButtons ButtonsOf(UINT buttons);

// The English name of an answer ("OK", "Cancel", "Yes", "No", "Retry", "Abort", "Ignore"), else
// its number.
std::string AnswerName(int answer);

// Answers every question with its default button and shows nothing: the process default, and
// the unattended run's answers.
class DefaultAnswerPrompt final : public Prompt {
public:
    int Ask(const PromptQuestion& question) override { return DefaultAnswer(question); }
};
