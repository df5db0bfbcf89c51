#include "base/RunAndWait.h"

#include "base/Handles.h"

#include <vector>

bool RunAndWait(const std::string& commandLine, bool fetchExitCode, DWORD* exitCode)
{
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOW;
    PROCESS_INFORMATION info = {};
    std::vector<char> line(commandLine.begin(), commandLine.end());
    line.push_back(0);
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, NORMAL_PRIORITY_CLASS, nullptr, nullptr,
                        &startup, &info))
        return false;
    UniqueHandle process(info.hProcess);
    UniqueHandle thread(info.hThread);
    while (WaitForSingleObject(process.get(), 1000) == WAIT_TIMEOUT) {
        MSG msg;
        if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
    if (fetchExitCode && exitCode)
        GetExitCodeProcess(process.get(), exitCode);
    return true;
}
