#pragma once
#include <windows.h>

// A failure inside the installation sequence: a Windows or SetupAPI error code. It is caught in
// one place, which logs it, rolls the run back and returns the code.
struct InstallError {
    DWORD dwCode;
};

// Any other failure of the sequence (the user's Cancel where no error code applies): rolled back,
// result 13.
struct InstallAborted {};

[[noreturn]] inline void RaiseError(DWORD code) { throw InstallError{code}; }
[[noreturn]] inline void RaiseLastError() { throw InstallError{GetLastError()}; }
