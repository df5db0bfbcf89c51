#pragma once

#include <windows.h>

#include <functional>
#include <string>

// Drives a BioRandom dialog from another thread the way a user would: mouse moves and key
// strokes are posted to it, so they pass through its message loop like real input.
class DialogDriver
{
public:
    explicit DialogDriver(DWORD nDialogThreadId) : m_nThreadId(nDialogThreadId) {}

    // Waits until the dialog of that thread is on screen.
    bool WaitForDialog(DWORD nTimeoutMs = 15000);
    HWND Window() const { return m_hWnd; }
    bool IsOpen() const { return m_hWnd && IsWindow(m_hWnd); }
    bool WaitForClose(DWORD nTimeoutMs = 15000) const;

    // The squared tenth of the window's diagonal, from its outer size in pixels.
    uint32_t WindowThreshold() const;

    void PostMove(int x, int y) const;
    void PostKeyDown(UINT nKey) const;
    void PostKeyUp(UINT nKey) const;
    void Post(UINT nMessage, WPARAM wParam, LPARAM lParam) const;

    // Real input through the system's input queue: a key pressed and released, and the
    // cursor moved to a point of the dialog's client area.
    void TypeKey(WORD nKey) const;
    void MoveCursorTo(int x, int y) const;
    static void ParkCursor();

    int Progress() const;
    std::wstring Text() const;
    std::wstring ItemText(int nItem) const;

    bool WaitForProgress(int nPosition, DWORD nTimeoutMs = 15000) const;
    // Time for posted messages that should change nothing to be handled.
    static void Settle() { Sleep(300); }

private:
    static bool WaitUntil(const std::function<bool()>& condition, DWORD nTimeoutMs);

    DWORD m_nThreadId;
    HWND m_hWnd = nullptr;
};

// Long strokes between two points inside the dialog: after the first two moves every stroke
// turns back and so produces one sample.
class Stroker
{
public:
    explicit Stroker(const DialogDriver& driver) : m_driver(driver) {}
    // Moves to the first point and back to the second: recorded, no sample yet.
    void Begin();
    // One sampling stroke; waits until the progress bar shows nExpectedPosition.
    bool Stroke(int nExpectedPosition);
    // A stroke without waiting for its effect (the last one closes the dialog).
    void StrokeNoWait();

private:
    const DialogDriver& m_driver;
    bool m_bAtFirst = false;
};
