/*
 * Runs a command line as a child process and holds the caller until the wait for it ends.
 */
#include "base/RunAndWait.h"

#include "base/Handles.h"

#include <vector>

bool RunAndWait(const std::string& commandLine, bool fetchExitCode, DWORD* exitCode)
{
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOW;
    // The API takes the command line as a writable buffer, so it gets a zero-terminated copy.
    std::vector<char> line(commandLine.begin(), commandLine.end());
    line.push_back(0);
    UniqueProcessInformation process;
    if (!CreateOwnedProcess(nullptr, line.data(), TRUE, NORMAL_PRIORITY_CLASS, nullptr, startup, process))
        return false;
    process.closeThread();
    while (WaitForSingleObject(process.process(), 1000) == WAIT_TIMEOUT) {
        MSG msg;
        // Window procedures run from here, so the caller's own handlers may be entered before this
        // call returns.
        if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
    if (fetchExitCode && exitCode)
        GetExitCodeProcess(process.process(), exitCode);
    return true;
}
