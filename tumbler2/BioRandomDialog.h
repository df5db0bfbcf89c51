#pragma once

#include <windows.h>

#include <cstdint>

#include "tumbler2/BioRandomCollector.h"

// The modal dialog that collects the user's strokes and keys. It feeds BioRandomCollector
// from the time-stamp counter and the window messages and shows its progress.
class BioRandomDialog {
public:
    // hModule is the library's own module: the template and strings come from there.
    BioRandomDialog(HINSTANCE hModule, uint8_t* pBuffer, uint32_t nLength);
    BioRandomDialog(const BioRandomDialog&) = delete;
    BioRandomDialog& operator=(const BioRandomDialog&) = delete;

    // IDOK when the buffer is full, IDCANCEL when the user gave up, -1 when no dialog came up.
    INT_PTR Run();

private:
    // Called by the system; the library is built without exceptions, so nothing can reach its frames.
    static INT_PTR CALLBACK DialogProc(HWND hWnd, UINT nMessage, WPARAM wParam, LPARAM lParam) noexcept;
    static LRESULT CALLBACK MessageFilterProc(int nCode, WPARAM wParam, LPARAM lParam) noexcept;

    BOOL OnInitDialog(HWND hWnd);
    // Sees each message of the modal loop before it is dispatched; true consumes it.
    bool PreTranslateMessage(const MSG& msg);
    void OnCollectorEvent(BioRandomCollector::Event event);
    void ShowProgress();
    void SetItemTextFromString(int nItem, UINT nString);

    HINSTANCE m_hModule;
    HWND m_hWnd = nullptr;
    BioRandomCollector m_collector;
};
