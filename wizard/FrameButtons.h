#pragma once
#include <windows.h>

// What the frame's buttons look like for a set of SetWizardButtons flags.
struct FrameButtonStates {
    bool bBackEnabled = false;
    bool bNextEnabled = false;
    // Finish lies on Next's place: Next is hidden under a Finish of its own.
    bool bNextShown = true;
    bool bFinishShown = false; // shown and enabled, else hidden and disabled
    int nDefaultId = 0;        // the button Enter presses
};

FrameButtonStates FrameButtonsFor(DWORD flags);
