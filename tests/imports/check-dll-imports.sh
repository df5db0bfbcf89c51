#!/bin/bash
# The loader maps a program's statically imported DLLs, and the DLLs those import, before any
# of the program's code runs, looking first in the program's folder: for setup.exe that is the
# distribution, open to anyone. So setup.exe imports statically only kernel32, advapi32 and the
# C runtime, which Windows maps from its system folder (KnownDLLs), and delay-loads every other
# DLL from there by full path; user32 and gdi32 too, though KnownDLLs on Windows, because Wine's
# user32 imports version.dll and loads imm32.dll by name while the process starts.
# Usage: check-dll-imports.sh <objdump> <binary>...
set -uo pipefail
objdump="$1"; shift
allowed='^(kernel32|advapi32|msvcrt)\.dll$'
status=0
for binary in "$@"; do
  name=$(basename "$binary")
  dlls=$("$objdump" -p "$binary" | awk '/^The Import Tables/{on=1; next} on && /^(The |PE )/{on=0} on && /DLL Name:/{print $3}')
  if [ -z "$dlls" ]; then
    echo "$name: no import table found"
    status=1
    continue
  fi
  foreign=$(echo "$dlls" | tr 'A-Z' 'a-z' | grep -Ev "$allowed" | sort -u | tr '\n' ' ')
  if [ -n "$foreign" ]; then
    echo "$name imports DLLs that a planted copy could stand in for: ${foreign% }"
    status=1
  else
    echo "$name imports only: $(echo $dlls)"
  fi
done
[ $status = 0 ] && echo "1 passed, 0 failed" || echo "0 passed, 1 failed"
exit $status
