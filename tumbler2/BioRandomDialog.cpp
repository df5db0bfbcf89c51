#include "tumbler2/BioRandomDialog.h"

#include <commctrl.h>
#include <intrin.h>
#include <windowsx.h>

#include <cstdio>

#include "tumbler2/Tumbler2Resource.h"
#include "base/Handles.h"

namespace {

uint16_t ReadTimeStamp() { return static_cast<uint16_t>(__rdtsc()); }

// Ties the dialog window to its object for the message filter hook, which sees the
// messages of every window on the thread.
const char kDialogProperty[] = "Tumbler2.BioRandomDialog";

const size_t kTextCapacity = 1024;

} // namespace

BioRandomDialog::BioRandomDialog(HINSTANCE hModule, uint8_t* pBuffer, uint32_t nLength)
    : m_hModule(hModule), m_collector(pBuffer, nLength, ReadTimeStamp())
{
}

INT_PTR BioRandomDialog::Run()
{
    INITCOMMONCONTROLSEX controls = {sizeof(controls), ICC_PROGRESS_CLASS};
    InitCommonControlsEx(&controls);

    // The dialog's modal loop passes every message through the message filter hook before
    // dispatching it; that is where the generator steps and the keys are read.
    UniqueHook hook(SetWindowsHookExA(WH_MSGFILTER, MessageFilterProc, nullptr, GetCurrentThreadId()));
    if (!hook)
        return -1;
    return DialogBoxParamA(m_hModule, MAKEINTRESOURCEA(IDD_BIORANDOM), nullptr, DialogProc,
                           reinterpret_cast<LPARAM>(this));
}

LRESULT CALLBACK BioRandomDialog::MessageFilterProc(int nCode, WPARAM wParam, LPARAM lParam) noexcept
{
    if (nCode == MSGF_DIALOGBOX) {
        const MSG* pMsg = reinterpret_cast<const MSG*>(lParam);
        HWND hRoot = pMsg->hwnd ? GetAncestor(pMsg->hwnd, GA_ROOT) : nullptr;
        BioRandomDialog* pDialog = hRoot ? static_cast<BioRandomDialog*>(GetPropA(hRoot, kDialogProperty)) : nullptr;
        if (pDialog && pDialog->PreTranslateMessage(*pMsg))
            return TRUE;
    }
    return CallNextHookEx(nullptr, nCode, wParam, lParam);
}

bool BioRandomDialog::PreTranslateMessage(const MSG& msg)
{
    m_collector.OnMessage();
    if (msg.message == WM_KEYUP) {
        OnCollectorEvent(m_collector.OnKeyUp(static_cast<uint32_t>(msg.wParam), ReadTimeStamp()));
        return true;
    }
    // Enter must not close the dialog: only a full buffer does.
    return msg.message == WM_KEYDOWN && msg.wParam == VK_RETURN;
}

INT_PTR CALLBACK BioRandomDialog::DialogProc(HWND hWnd, UINT nMessage, WPARAM wParam, LPARAM lParam) noexcept
{
    if (nMessage == WM_INITDIALOG) {
        SetWindowLongPtrA(hWnd, DWLP_USER, lParam);
        return reinterpret_cast<BioRandomDialog*>(lParam)->OnInitDialog(hWnd);
    }
    BioRandomDialog* pThis = reinterpret_cast<BioRandomDialog*>(GetWindowLongPtrA(hWnd, DWLP_USER));
    if (!pThis)
        return FALSE;

    switch (nMessage) {
    case WM_MOUSEMOVE:
        pThis->OnCollectorEvent(
            pThis->m_collector.OnMouseMove(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam), ReadTimeStamp()));
        return FALSE; // the movement still gets the default handling
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK:
            // OK belongs to the collector; an early one counts as giving up.
            EndDialog(hWnd,
                      pThis->m_collector.Bits().Progress() >= pThis->m_collector.Bits().Target() ? IDOK : IDCANCEL);
            return TRUE;
        case IDCANCEL:
            EndDialog(hWnd, IDCANCEL);
            return TRUE;
        }
        break;
    case WM_DESTROY:
        RemovePropA(hWnd, kDialogProperty);
        pThis->m_hWnd = nullptr;
        break;
    }
    return FALSE;
}

BOOL BioRandomDialog::OnInitDialog(HWND hWnd)
{
    m_hWnd = hWnd;
    SetPropA(hWnd, kDialogProperty, this);
    HWND hProgress = GetDlgItem(hWnd, IDC_BIORANDOM_PROGRESS);
    SendMessageA(hProgress, PBM_SETRANGE32, 0, static_cast<LPARAM>(m_collector.Bits().Target()));
    SendMessageA(hProgress, PBM_SETSTEP, 1, 0);
    SendMessageA(hProgress, PBM_SETPOS, 0, 0);
    SetItemTextFromString(IDC_BIORANDOM_PROMPT, IDS_BIORANDOM_PROMPT);
    ShowProgress();

    RECT rc = {};
    GetWindowRect(hWnd, &rc);
    m_collector.SetWindowSize(static_cast<uint32_t>(rc.right - rc.left), static_cast<uint32_t>(rc.bottom - rc.top));

    // System-modal means topmost; not every platform derives that from the template's style.
    SetWindowPos(hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    SetFocus(hWnd);
    return FALSE; // the focus is set
}

void BioRandomDialog::OnCollectorEvent(BioRandomCollector::Event event)
{
    switch (event) {
    case BioRandomCollector::Event::None:
        break;
    case BioRandomCollector::Event::Progress:
        ShowProgress();
        break;
    case BioRandomCollector::Event::Full:
        EndDialog(m_hWnd, IDOK);
        break;
    }
}

void BioRandomDialog::ShowProgress()
{
    SendDlgItemMessageA(m_hWnd, IDC_BIORANDOM_PROGRESS, PBM_SETPOS, static_cast<WPARAM>(m_collector.Bits().Progress()),
                        0);

    char format[kTextCapacity] = {};
    if (!LoadStringA(m_hModule, IDS_BIORANDOM_PROGRESS, format, static_cast<int>(sizeof(format))))
        return;
    char text[kTextCapacity] = {};
    snprintf(text, sizeof(text), format, static_cast<int>(m_collector.Bits().Percent()));
    SetDlgItemTextA(m_hWnd, IDC_BIORANDOM_PERCENT, text);
}

void BioRandomDialog::SetItemTextFromString(int nItem, UINT nString)
{
    char text[kTextCapacity] = {};
    if (LoadStringA(m_hModule, nString, text, static_cast<int>(sizeof(text))))
        SetDlgItemTextA(m_hWnd, nItem, text);
}
