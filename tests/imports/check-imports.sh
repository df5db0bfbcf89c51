#!/bin/bash
# The shipped binaries must load on Windows 98 SE and NT 4.0: none may import a system function
# that those systems (or 2000 and XP) lack. Usage: check-imports.sh <objdump> <binary>...
set -uo pipefail
objdump="$1"; shift
# Functions that the static runtime is known to pull in, or that came with later Windows.
newer='^(GetTickCount64|AddVectoredExceptionHandler|RemoveVectoredExceptionHandler|AddVectoredContinueHandler|GetModuleHandleExA|GetModuleHandleExW|TryEnterCriticalSection|InitializeConditionVariable|SleepConditionVariableCS|WakeAllConditionVariable|WakeConditionVariable|InitializeSRWLock|AcquireSRWLockExclusive|ReleaseSRWLockExclusive|InitOnceExecuteOnce|FlsAlloc|FlsGetValue|FlsSetValue|FlsFree|GetCurrentProcessorNumber|CreateSymbolicLinkA|SetDefaultDllDirectories|SetDllDirectoryA|GetSystemWindowsDirectoryA|GetDiskFreeSpaceExA|VerifyVersionInfoA|VerSetConditionMask|QueryFullProcessImageNameA|GetNativeSystemInfo|IsWow64Process|GetFileSizeEx|SetFilePointerEx|GetLongPathNameA|GetLongPathNameW)$'
status=0
for binary in "$@"; do
  found=$("$objdump" -p "$binary" | awk '/DLL Name:/{dll=$3} NF==3 && $1 ~ /^[0-9a-f]+$/ && $2 ~ /^[0-9]+$/ {print $3}' | grep -E "$newer")
  if [ -n "$found" ]; then
    echo "$(basename "$binary") imports functions older Windows lack: $(echo $found)"
    status=1
  else
    echo "$(basename "$binary"): imports load on every supported Windows"
  fi
done
[ $status = 0 ] && echo "1 passed, 0 failed" || echo "0 passed, 1 failed"
exit $status
