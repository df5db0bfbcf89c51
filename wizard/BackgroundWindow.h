#pragma once
#include "base/Handles.h"
#include "wizard/BackgroundRules.h"

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

class InfFile;
class Installer;
class SetupLog;

// The queue's progress message to the background window (wParam kProgressQueue, lParam one of
// the SPFILENOTIFY codes below); any other wParam goes on to the main thread.
const UINT WM_SETUP_PROGRESS = WM_USER + 5;
const WPARAM kProgressQueue = 2;

// The window behind the wizard and the installation: a gradient with the product's shadowed
// title, and while files are copied the billboards of the selected components. It belongs to
// the main thread; the installation worker reaches it only by sent messages.
class BackgroundWindow {
public:
    explicit BackgroundWindow(SetupLog& log);
    ~BackgroundWindow();
    BackgroundWindow(const BackgroundWindow&) = delete;
    BackgroundWindow& operator=(const BackgroundWindow&) = delete;

    // The full-screen window, not yet shown; false (logged) when it cannot be made.
    bool Create();
    HWND Window() const { return m_hWnd; }

    void ReadBackgroundSettings(InfFile& script);
    const BackgroundSettings& Settings() const { return m_settings; }
    void SetCaption(const std::string& caption);

    // The wizard frame while it is open (null when it closes): close requests go to it.
    void SetWizard(HWND frame) { m_hWizard = frame; }
    void SetCloseAllowed(bool allowed) { m_bCloseAllowed = allowed; }
    // Told when the window is gone, whoever closed it.
    void SetDestroyedHandler(std::function<void()> handler) { m_onDestroyed = std::move(handler); }

    // Adds a folder to the end of the folders the billboards are looked for in.
    void SetBillboardSearchPath(const std::string& folder);
    const std::string& BillboardSearchPath() const { return m_strSearchPath; }
    // The billboards of every selected component, in the order of the run's component list.
    void BuildBillboardList(Installer& installer);
    // The pictures of the next copy, in order (duplicates stay).
    void SetBillboards(std::vector<std::string> names);
    const std::vector<std::string>& Billboards() const { return m_billboards.Names(); }

    // The copy is over: gradient and title again.
    void StopBillboards();
    void Destroy();

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void OnProgress(WPARAM wParam, LPARAM lParam);
    void OnClose();
    void ShowNextBillboard();
    void EraseBackground(HDC dc);
    void Paint();
    void DrawTitle(HDC dc);
    void MakeFont();
    void AddAboutMenuItem();

    SetupLog& m_log;
    HWND m_hWnd = nullptr;
    HWND m_hWizard = nullptr;
    BackgroundSettings m_settings;
    std::vector<COLORREF> m_colors; // one a pixel line of the client area
    int m_nColorsHeight = -1;       // the client height the table was made for
    UniqueFont m_hFont;
    std::string m_strSearchPath;
    BillboardCursor m_billboards;
    bool m_bBillboardMode = false;
    UniqueBitmap m_hBillboard;
    RECT m_billboardRect = {0, 0, 0, 0};
    DWORD m_dwLastChange = 0;
    bool m_bCloseAllowed = true;
    std::function<void()> m_onDestroyed;

    // The screen width the title font was last made for, for all windows of the process.
    static int s_nFontScreenWidth;
};
