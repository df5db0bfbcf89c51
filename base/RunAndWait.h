#pragma once
#include <windows.h>

#include <string>

// Starts a command line and waits for it in one-second slices, dispatching at most one of the
// calling thread's window messages after each slice so that its windows stay alive. True when
// the process was started (and ran to its end when the exit code is wanted).
bool RunAndWait(const std::string& commandLine, bool fetchExitCode, DWORD* exitCode);
