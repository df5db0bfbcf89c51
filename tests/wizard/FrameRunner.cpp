#include "FrameRunner.h"

#include <gtest/gtest.h>

#include <utility>

namespace {
FrameRunner* g_pRunner = nullptr;
// Ticks allowed after the last step before whatever is still open is closed.
const int kIdleLimit = 100;
} // namespace

FrameRunner::FrameRunner(std::vector<Step> steps) : m_steps(std::move(steps))
{
    g_pRunner = this;
    m_nTimer = SetTimer(nullptr, 0, 30, OnTick);
}

FrameRunner::~FrameRunner()
{
    KillTimer(nullptr, m_nTimer);
    g_pRunner = nullptr;
}

void CALLBACK FrameRunner::OnTick(HWND, UINT, UINT_PTR, DWORD)
{
    if (g_pRunner)
        g_pRunner->Tick();
}

void FrameRunner::Tick()
{
    if (m_bInStep)
        return;
    if (m_nNext < m_steps.size()) {
        m_bInStep = true;
        Step step = m_steps[m_nNext++];
        step();
        m_bInStep = false;
        return;
    }
    if (++m_nIdleTicks < kIdleLimit)
        return;
    // A wizard that did not end as the steps said: close every dialog of the thread.
    m_bForced = true;
    while (HWND dialog = OtherDialog(nullptr))
        EndDialog(dialog, 777);
}

void Press(HWND dialog, int id)
{
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

namespace {
struct DialogSearch {
    HWND except;
    HWND found;
};
BOOL CALLBACK FindDialog(HWND window, LPARAM param)
{
    auto* search = reinterpret_cast<DialogSearch*>(param);
    wchar_t name[32] = {};
    GetClassNameW(window, name, 32);
    // A dialog box shows itself only once its queue is empty: it may still be hidden.
    if (window != search->except && std::wstring(name) == L"#32770") {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}
} // namespace

HWND OtherDialog(HWND except)
{
    DialogSearch search = {except, nullptr};
    EnumThreadWindows(GetCurrentThreadId(), FindDialog, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// The window's own flag: the frame itself may not be on the screen yet.
bool IsShownWindow(HWND window) { return window && (GetWindowLongW(window, GWL_STYLE) & WS_VISIBLE) != 0; }
bool IsShown(HWND dialog, int id) { return IsShownWindow(GetDlgItem(dialog, id)); }
bool IsEnabled(HWND dialog, int id) { return IsWindowEnabled(GetDlgItem(dialog, id)) != FALSE; }

std::wstring TextOf(HWND window)
{
    wchar_t text[512] = {};
    GetWindowTextW(window, text, 512);
    return text;
}

std::wstring ItemTextOf(HWND dialog, int id) { return TextOf(GetDlgItem(dialog, id)); }

RECT ItemRect(HWND dialog, int id)
{
    RECT r = {};
    GetWindowRect(GetDlgItem(dialog, id), &r);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

RECT DialogUnits(HWND dialog, int x, int y, int cx, int cy)
{
    RECT r = {x, y, x + cx, y + cy};
    MapDialogRect(dialog, &r);
    return r;
}

bool SameRect(const RECT& a, const RECT& b) { return EqualRect(&a, &b) != FALSE; }

std::string Describe(const RECT& r)
{
    return std::to_string(r.left) + "," + std::to_string(r.top) + " " + std::to_string(r.right - r.left) + "x" +
           std::to_string(r.bottom - r.top);
}
