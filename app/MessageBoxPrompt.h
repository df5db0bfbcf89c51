#pragma once
#include "base/Prompt.h"

// Shows each question as a message box captioned with the run's title (or the question's own
// caption), owned by the run's current top window.
class MessageBoxPrompt final : public Prompt {
public:
    int Ask(const PromptQuestion& question) override;

    // The window the boxes belong to: none at start-up, the background window (or the wizard)
    // while it is shown.
    void SetOwner(HWND owner) { m_hOwner = owner; }
    HWND Owner() const { return m_hOwner; }

private:
    HWND m_hOwner = nullptr;
};

// The flags of a message box that puts `question`.
UINT MessageBoxFlags(const PromptQuestion& question);
