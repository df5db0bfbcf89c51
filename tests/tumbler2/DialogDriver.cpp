#include "DialogDriver.h"

#include <commctrl.h>

#include <vector>

namespace {

const int kProgressId = 15000;
const int kFirstX = 40, kFirstY = 60;
const int kSecondX = 200, kSecondY = 140;

struct FindContext {
    HWND hFound;
};

BOOL CALLBACK FindVisibleDialog(HWND hWnd, LPARAM lParam) noexcept
{
    char className[64] = {};
    GetClassNameA(hWnd, className, sizeof(className));
    if (lstrcmpA(className, "#32770") == 0 && IsWindowVisible(hWnd)) {
        reinterpret_cast<FindContext*>(lParam)->hFound = hWnd;
        return FALSE;
    }
    return TRUE;
}

}  // namespace

bool DialogDriver::WaitUntil(const std::function<bool()>& condition, DWORD nTimeoutMs)
{
    const DWORD start = GetTickCount();
    while (!condition()) {
        if (GetTickCount() - start > nTimeoutMs)
            return false;
        Sleep(2);
    }
    return true;
}

bool DialogDriver::WaitForDialog(DWORD nTimeoutMs)
{
    return WaitUntil(
        [this] {
            FindContext context = {nullptr};
            EnumThreadWindows(m_nThreadId, FindVisibleDialog, reinterpret_cast<LPARAM>(&context));
            m_hWnd = context.hFound;
            return m_hWnd != nullptr;
        },
        nTimeoutMs);
}

bool DialogDriver::WaitForClose(DWORD nTimeoutMs) const
{
    return WaitUntil([this] { return !IsOpen(); }, nTimeoutMs);
}

uint32_t DialogDriver::WindowThreshold() const
{
    RECT rc = {};
    GetWindowRect(m_hWnd, &rc);
    const uint32_t w = static_cast<uint32_t>(rc.right - rc.left);
    const uint32_t h = static_cast<uint32_t>(rc.bottom - rc.top);
    return (w * w + h * h) / 100;
}

void DialogDriver::PostMove(int x, int y) const
{
    Post(WM_MOUSEMOVE, 0, MAKELPARAM(x, y));
}

void DialogDriver::PostKeyDown(UINT nKey) const
{
    Post(WM_KEYDOWN, nKey, 1);
}

void DialogDriver::PostKeyUp(UINT nKey) const
{
    Post(WM_KEYUP, nKey, static_cast<LPARAM>(0xC0000001u));
}

void DialogDriver::Post(UINT nMessage, WPARAM wParam, LPARAM lParam) const
{
    PostMessageA(m_hWnd, nMessage, wParam, lParam);
}

void DialogDriver::TypeKey(WORD nKey) const
{
    INPUT input[2] = {};
    input[0].type = INPUT_KEYBOARD;
    input[0].ki.wVk = nKey;
    input[1].type = INPUT_KEYBOARD;
    input[1].ki.wVk = nKey;
    input[1].ki.dwFlags = KEYEVENTF_KEYUP;
    SendInput(2, input, sizeof(INPUT));
}

void DialogDriver::MoveCursorTo(int x, int y) const
{
    POINT point = {x, y};
    ClientToScreen(m_hWnd, &point);
    INPUT input = {};
    input.type = INPUT_MOUSE;
    input.mi.dx = MulDiv(point.x, 65535, GetSystemMetrics(SM_CXSCREEN) - 1);
    input.mi.dy = MulDiv(point.y, 65535, GetSystemMetrics(SM_CYSCREEN) - 1);
    input.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    SendInput(1, &input, sizeof(INPUT));
    // Pending moves are merged into the latest one; give the dialog time to see each.
    Sleep(100);
}

// Away from where the dialogs appear, so that a new one gets no movement of its own.
void DialogDriver::ParkCursor()
{
    SetCursorPos(0, 0);
}

int DialogDriver::Progress() const
{
    return static_cast<int>(SendDlgItemMessageA(m_hWnd, kProgressId, PBM_GETPOS, 0, 0));
}

std::wstring DialogDriver::Text() const
{
    wchar_t text[1024] = {};
    GetWindowTextW(m_hWnd, text, 1024);
    return text;
}

std::wstring DialogDriver::ItemText(int nItem) const
{
    wchar_t text[1024] = {};
    GetDlgItemTextW(m_hWnd, nItem, text, 1024);
    return text;
}

bool DialogDriver::WaitForProgress(int nPosition, DWORD nTimeoutMs) const
{
    return WaitUntil([this, nPosition] { return IsOpen() && Progress() == nPosition; }, nTimeoutMs);
}

void Stroker::Begin()
{
    m_driver.PostMove(kFirstX, kFirstY);
    m_driver.PostMove(kSecondX, kSecondY);
    m_bAtFirst = false;
}

void Stroker::StrokeNoWait()
{
    m_bAtFirst = !m_bAtFirst;
    if (m_bAtFirst)
        m_driver.PostMove(kFirstX, kFirstY);
    else
        m_driver.PostMove(kSecondX, kSecondY);
}

bool Stroker::Stroke(int nExpectedPosition)
{
    StrokeNoWait();
    return m_driver.WaitForProgress(nExpectedPosition);
}
