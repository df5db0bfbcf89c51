#pragma once
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

// Plays steps into the modal dialogs of the test's own thread, one step a timer tick, so that a
// step that opens another modal dialog (by posting a press) never blocks the next one.
class FrameRunner {
public:
    using Step = std::function<void()>;
    explicit FrameRunner(std::vector<Step> steps);
    ~FrameRunner();
    FrameRunner(const FrameRunner&) = delete;
    FrameRunner& operator=(const FrameRunner&) = delete;

    // Every step ran (a run that still had steps left ended too early).
    bool Done() const { return m_nNext >= m_steps.size(); }
    // The dialogs were still open long after the last step and had to be closed.
    bool ClosedByForce() const { return m_bForced; }

private:
    static void CALLBACK OnTick(HWND, UINT, UINT_PTR, DWORD);
    void Tick();

    std::vector<Step> m_steps;
    size_t m_nNext = 0;
    int m_nIdleTicks = 0;
    bool m_bInStep = false;
    bool m_bForced = false;
    UINT_PTR m_nTimer = 0;
};

// A press as a click sends it, posted to the button's dialog.
void Press(HWND dialog, int id);
// A dialog of this thread other than `except` (a confirmation, the About box), else null.
HWND OtherDialog(HWND except);
bool IsShownWindow(HWND window);
bool IsShown(HWND dialog, int id);
bool IsEnabled(HWND dialog, int id);
std::wstring TextOf(HWND window);
std::wstring ItemTextOf(HWND dialog, int id);
// A control's rectangle in the client coordinates of `dialog`.
RECT ItemRect(HWND dialog, int id);
RECT DialogUnits(HWND dialog, int x, int y, int cx, int cy);
bool SameRect(const RECT& a, const RECT& b);
std::string Describe(const RECT& r);
