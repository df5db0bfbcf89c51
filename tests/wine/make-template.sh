#!/bin/bash
# Creates the template Wine prefix once (WoW64, headless, no crash dialog, Russian locale).
# Usage: make-template.sh <template-dir>
set -euo pipefail
template="$1"
mkdir -p "$(dirname "$template")"
exec 9>"$template.lock"
flock 9
# The template's make-up; an older template is made again.
kind="sandboxed shell folders"
if [ -f "$template/.ready" ] && [ "$(cat "$template/.ready")" = "$kind" ]; then exit 0; fi
rm -rf "$template"
export WINEPREFIX="$template" WINEDEBUG=-all LC_ALL=ru_RU.UTF-8 WINEDLLOVERRIDES="mscoree,mshtml="
wineboot -i >/dev/null 2>&1
wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /t REG_SZ /d null /f >/dev/null 2>&1
wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
wineserver -w
# Wine links the user's Desktop, Documents and the like to the Unix home folder: shortcuts and
# files the tests and the demo put there would land outside the prefix. Real folders instead.
for link in "$template"/drive_c/users/*/*; do
  if [ -L "$link" ]; then rm -f "$link"; mkdir -p "$link"; fi
done
echo "$kind" > "$template/.ready"
