#!/bin/bash
# Runs one Windows program in a fresh copy of the template prefix, then removes the copy.
# Usage: run-in-prefix.sh <template-dir> <prefix-dir> <program.exe> [args...]
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
template="$1"; prefix="$2"; shift 2
"$here/make-template.sh" "$template" || { echo "cannot create the Wine template prefix" >&2; exit 1; }
rm -rf "$prefix"
mkdir -p "$(dirname "$prefix")"
cp -a "$template" "$prefix"
export WINEPREFIX="$prefix" WINEDEBUG=${WINEDEBUG:--all} LC_ALL=ru_RU.UTF-8 WINEDLLOVERRIDES="mscoree,mshtml="
# The test programs find the build's binaries through this variable (a Windows path).
export SETUP_BIN_DIR="$(winepath -w "${SETUP_BIN_DIR_UNIX:-$(dirname "$1")}" 2>/dev/null)"
wine "$@"
rc=$?
wineserver -k >/dev/null 2>&1
wineserver -w >/dev/null 2>&1
[ "${KEEP_PREFIX:-0}" = 1 ] || rm -rf "$prefix"
exit $rc
