#!/bin/bash
# Creates the template Wine prefix once (WoW64, headless, no crash dialog, Russian locale).
# Usage: make-template.sh <template-dir>
set -euo pipefail
template="$1"
mkdir -p "$(dirname "$template")"
exec 9>"$template.lock"
flock 9
if [ -f "$template/.ready" ]; then exit 0; fi
rm -rf "$template"
export WINEPREFIX="$template" WINEDEBUG=-all LC_ALL=ru_RU.UTF-8 WINEDLLOVERRIDES="mscoree,mshtml="
wineboot -i >/dev/null 2>&1
wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /t REG_SZ /d null /f >/dev/null 2>&1
wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
wineserver -w
touch "$template/.ready"
