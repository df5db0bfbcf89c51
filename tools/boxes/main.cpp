#include "BoxSequence.h"

#include <windows.h>

#include <cstdlib>
#include <string>

namespace {

const char kWindowClass[] = "BoxesPlainWindow";

void ShowPlainWindow(const std::string& caption)
{
    WNDCLASSA wc = {};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = kWindowClass;
    RegisterClassA(&wc);
    HWND window = CreateWindowA(kWindowClass, caption.c_str(), WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 300, 200,
                                nullptr, nullptr, wc.hInstance, nullptr);
    const DWORD until = GetTickCount() + 500;
    while (GetTickCount() < until) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
        Sleep(10);
    }
    DestroyWindow(window);
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    std::string caption = "Boxes";
    std::string answers;
    bool haveExitCode = false;
    long exitCode = 0;
    for (int i = 1; i < __argc; ++i) {
        BoxStep step;
        std::string error;
        if (!ParseBoxStep(__argv[i], step, error)) {
            MessageBoxA(nullptr, error.c_str(), "boxes", MB_ICONERROR);
            return 100;
        }
        switch (step.kind) {
        case BoxStep::Kind::Caption:
            caption = step.text;
            break;
        case BoxStep::Kind::Box:
            answers += std::to_string(MessageBoxA(nullptr, step.text.c_str(), caption.c_str(), step.flags));
            break;
        case BoxStep::Kind::Window:
            ShowPlainWindow(step.text);
            break;
        case BoxStep::Kind::Sleep:
            Sleep(static_cast<DWORD>(step.number));
            break;
        case BoxStep::Kind::Exit:
            haveExitCode = true;
            exitCode = step.number;
            break;
        }
    }
    if (haveExitCode)
        return static_cast<int>(exitCode);
    return answers.empty() ? 0 : std::atoi(answers.c_str());
}
