#include "app/win/WinApp.h"

#include "base/Paths.h"

WinApp* WinApp::s_pCurrent = nullptr;

WinApp::WinApp() : m_dwThreadId(GetCurrentThreadId()) { s_pCurrent = this; }

WinApp::~WinApp()
{
    if (s_pCurrent == this)
        s_pCurrent = nullptr;
}

std::string WinApp::ProgramPath() { return RunningProgramPath(); }

std::string WinApp::DefaultTitle()
{
    std::string path = ProgramPath();
    size_t slash = path.find_last_of("\\/");
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    size_t dot = name.find_last_of('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

int WinApp::Main()
{
    if (InitInstance())
        Run();
    return ExitInstance();
}

int WinApp::Run()
{
    MSG msg;
    for (;;) {
        BOOL got = GetMessageA(&msg, nullptr, 0, 0);
        if (got == 0 || got == -1)
            break;
        if (msg.hwnd == nullptr) {
            OnThreadMessage(msg);
            continue;
        }
        if (m_hMainWnd && IsDialogMessageA(m_hMainWnd, &msg))
            continue;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return static_cast<int>(msg.wParam);
}
