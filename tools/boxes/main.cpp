#include "BoxSequence.h"
#include "FormDialog.h"
#include "resource.h"
#include "base/ModulePath.h"
#include "testdriver/UniqueHandle.h"

#include <windows.h>

#include <cstdlib>
#include <stdexcept>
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

struct Pages {
    int count;
    int current;
};

void ShowPage(HWND dialog, const Pages& pages)
{
    const std::string text = "\xD1\xF2\xF0\xE0\xED\xE8\xF6\xE0 " + std::to_string(pages.current) + " \xE8\xE7 " +
                             std::to_string(pages.count);  // "Страница i из N" in cp1251
    SetDlgItemTextA(dialog, IDC_PAGE_TEXT, text.c_str());
    EnableWindow(GetDlgItem(dialog, IDC_BACK), pages.current > 1);
    SetDlgItemTextA(dialog, IDC_NEXT, pages.current == pages.count ? "\xC3\xEE\xF2\xEE\xE2\xEE" : "&\xC4\xE0\xEB\xE5\xE5 >");
}

INT_PTR HandlePagesMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    Pages* pages = reinterpret_cast<Pages*>(GetWindowLongPtrA(dialog, DWLP_USER));
    switch (message) {
    case WM_INITDIALOG:
        SetWindowLongPtrA(dialog, DWLP_USER, lParam);
        ShowPage(dialog, *reinterpret_cast<Pages*>(lParam));
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDC_NEXT:
            if (pages->current == pages->count) {
                EndDialog(dialog, pages->count);
            } else {
                ++pages->current;
                ShowPage(dialog, *pages);
            }
            return TRUE;
        case IDC_BACK:
            if (pages->current > 1) {
                --pages->current;
                ShowPage(dialog, *pages);
            }
            return TRUE;
        case IDCANCEL:
            EndDialog(dialog, 0);
            return TRUE;
        }
        break;
    }
    return FALSE;
}

INT_PTR CALLBACK PagesProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) noexcept
{
    try {
        return HandlePagesMessage(dialog, message, wParam, lParam);
    } catch (...) {
        // A page it cannot show ends the dialog with an answer no page gives.
        EndDialog(dialog, -1);
        return FALSE;
    }
}

int RunChild(const std::string& arguments)
{
    std::string commandLine = "\"" + ModulePath() + "\" " + arguments;
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    UniqueProcessInformation child;
    if (!CreateOwnedProcess(nullptr, &commandLine[0], FALSE, 0, nullptr, startup, child))
        return 99;
    WaitForSingleObject(child.process(), INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(child.process(), &code);
    return static_cast<int>(code);
}

const DWORD kHandledException = 0xE0B0C5ED;

LONG CALLBACK ContinueAfterOwnException(EXCEPTION_POINTERS* pointers) noexcept
{
    return pointers->ExceptionRecord->ExceptionCode == kHandledException ? EXCEPTION_CONTINUE_EXECUTION
                                                                          : EXCEPTION_CONTINUE_SEARCH;
}

// Never a depth, but the compiler cannot know that: the recursion must stay one.
volatile int g_neverDepth = -1;

__attribute__((noinline)) int Recurse(int depth)
{
    volatile char frame[4096];
    frame[0] = static_cast<char>(depth);
    if (depth == g_neverDepth)
        return 0;
    return Recurse(depth + 1) + frame[0];
}

void Crash(const std::string& kind)
{
    if (kind == "write") {
        // Reserved, never committed: a page that surely faults. (A 32-bit Wine process may get
        // memory at the null page on its first write there.)
        volatile int* target =
            static_cast<volatile int*>(VirtualAlloc(nullptr, 4096, MEM_RESERVE, PAGE_NOACCESS));
        *target = 1;
    } else if (kind == "stack") {
        Recurse(0);
    } else {
        // What a healthy program does all the time: none of it is a crash.
        try {
            throw std::runtime_error("handled");
        } catch (const std::exception&) {
        }
        PVOID handler = AddVectoredExceptionHandler(1, ContinueAfterOwnException);
        RaiseException(kHandledException, 0, 0, nullptr);
        RemoveVectoredExceptionHandler(handler);
        OutputDebugStringA("boxes: handled exceptions\n");
    }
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
        case BoxStep::Kind::Pages: {
            Pages pages{static_cast<int>(step.number), 1};
            answers += std::to_string(DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDD_PAGES), nullptr,
                                                      PagesProc, reinterpret_cast<LPARAM>(&pages)));
            break;
        }
        case BoxStep::Kind::Form: {
            FormDialog form;
            answers += std::to_string(form.Run());
            break;
        }
        case BoxStep::Kind::Child:
            answers += std::to_string(RunChild(step.text));
            break;
        case BoxStep::Kind::Sleep:
            Sleep(static_cast<DWORD>(step.number));
            break;
        case BoxStep::Kind::Crash:
            Crash(step.text);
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
