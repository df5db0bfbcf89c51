#pragma once
#include <windows.h>

#include <string>

// The application object of a Win32 program: start-up, the message loop of the main thread
// with its thread messages, and the end of the run whose value is the process exit code.
class WinApp {
public:
    WinApp();
    virtual ~WinApp();
    WinApp(const WinApp&) = delete;
    WinApp& operator=(const WinApp&) = delete;

    static WinApp* Current() { return s_pCurrent; }

    // InitInstance, then the message loop when it returned true, then ExitInstance.
    int Main();

    // Ends the message loop (the main window's closing does the same).
    void Quit(int code = 0) { PostQuitMessage(code); }

    DWORD MainThreadId() const { return m_dwThreadId; }
    HWND MainWindow() const { return m_hMainWnd; }
    void SetMainWindow(HWND window) { m_hMainWnd = window; }

    // The program file's name without extension, the default title of the run.
    static std::string DefaultTitle();
    static std::string ProgramPath();

protected:
    virtual bool InitInstance() = 0;
    virtual int ExitInstance() = 0;
    // Thread messages (posted with no window) reach the application here.
    virtual void OnThreadMessage(const MSG&) {}

    HWND m_hMainWnd = nullptr;

private:
    int Run();

    DWORD m_dwThreadId;
    static WinApp* s_pCurrent;
};
