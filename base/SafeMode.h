#pragma once

// Safe mode: while the named mutex exists anywhere on the machine, destructive steps ask first.
extern const char kSafeModeMutexName[];

// Creates the mutex (owned) unless it exists already; the handle is kept until the process ends.
void EnterSafeMode();

// Asked anew each time.
bool IsSafeMode();
