#!/bin/bash
# Runs one Windows program in a fresh copy of the template prefix, then removes the copy.
# Usage: run-in-prefix.sh <template-dir> <prefix-dir> <program.exe> [args...]
# With SMALL_DRIVE_KB set, the prefix also gets a drive S: of that many KiB (a tmpfs mounted
# inside the prefix folder, so root is needed), unmounted again however the run ends.
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
template="$1"; prefix="$2"; shift 2
small_drive="$prefix/small-drive"
unmount_small_drive() {
  if mountpoint -q "$small_drive" 2>/dev/null; then
    umount "$small_drive" 2>/dev/null || umount -l "$small_drive"
  fi
}
"$here/make-template.sh" "$template" || { echo "cannot create the Wine template prefix" >&2; exit 1; }
unmount_small_drive # left by a run that was killed
rm -rf "$prefix"
mkdir -p "$(dirname "$prefix")"
cp -a "$template" "$prefix"
export WINEPREFIX="$prefix" WINEDEBUG=${WINEDEBUG:--all} LC_ALL=ru_RU.UTF-8 WINEDLLOVERRIDES="mscoree,mshtml="
finish() {
  wineserver -k >/dev/null 2>&1
  wineserver -w >/dev/null 2>&1
  unmount_small_drive
  [ "${KEEP_PREFIX:-0}" = 1 ] || rm -rf "$prefix"
}
trap finish EXIT
trap 'exit 130' INT TERM
if [ -n "${SMALL_DRIVE_KB:-}" ]; then
  mkdir -p "$small_drive"
  # Without the mount there is no S: at all, never a large disk standing in for it.
  if mount -t tmpfs -o "size=${SMALL_DRIVE_KB}k" tmpfs "$small_drive"; then
    ln -sfn ../small-drive "$prefix/dosdevices/s:"
  else
    echo "cannot mount a ${SMALL_DRIVE_KB} KiB drive for S: (root is needed)" >&2
  fi
fi
# The test programs find the build's binaries through this variable (a Windows path).
export SETUP_BIN_DIR="$(winepath -w "${SETUP_BIN_DIR_UNIX:-$(dirname "$1")}" 2>/dev/null)"
# In the background, so that a signal runs the clean-up at once rather than after Wine ends.
wine "$@" &
wait $!
exit $?
