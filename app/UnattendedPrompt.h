#pragma once
#include "base/Prompt.h"

#include <string>

// The prompt of an unattended run (-q): every question is answered with its default button and
// shown to nobody. A question that comes straight back with Retry as its default is a loop that
// waits for something to change (a program to close, a file to come free): it is answered Retry
// again after a pause, and Cancel once it has come back `retries` times, so that an unattended
// run neither spins nor waits for ever.
class UnattendedPrompt final : public Prompt {
public:
    static constexpr DWORD kPauseMs = 1000;
    static constexpr int kRetries = 60;

    explicit UnattendedPrompt(DWORD pauseMs = kPauseMs, int retries = kRetries)
        : m_dwPauseMs(pauseMs), m_nRetries(retries)
    {
    }

    int Ask(const PromptQuestion& question) override;

private:
    DWORD m_dwPauseMs;
    int m_nRetries;
    std::string m_strRetried; // the last question answered Retry
    int m_nRepeats = 0;       // how often it came back since
};
