/*
 * Turns a PromptQuestion into a Windows message box, or into the question's own system dialog when
 * it brings one, and returns the answer.
 */
#include "app/MessageBoxPrompt.h"

#include "base/Messages.h"

UINT MessageBoxFlags(const PromptQuestion& question)
{
    static const UINT kDefaultButton[] = {MB_DEFBUTTON1, MB_DEFBUTTON2, MB_DEFBUTTON3};
    UINT flags = (question.nButtons & MB_TYPEMASK) | (question.nIcon & MB_ICONMASK);
    PromptButtons buttons = ButtonsOf(question.nButtons);
    int answer = DefaultAnswer(question);
    // The default answer's index picks the flag: index 1 gives MB_DEFBUTTON2. Without a match the
    // first button stays the default.
    for (int i = 0; i < buttons.nCount; ++i)
        if (buttons.ids[i] == answer)
            flags |= kDefaultButton[i];
    return flags;
}

int MessageBoxPrompt::Ask(const PromptQuestion& question)
{
    if (question.showSystemDialog)
        return question.showSystemDialog();
    const std::string& caption = question.strCaption.empty() ? MessageCaption() : question.strCaption;
    return MessageBoxA(m_hOwner, question.strText.c_str(), caption.c_str(), MessageBoxFlags(question));
}
