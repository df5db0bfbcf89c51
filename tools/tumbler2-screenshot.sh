#!/bin/bash
# Takes the picture of the BioRandom dialog shown in tumbler2/README.md: runs the end-to-end
# host under Xvfb with Wine's X11 driver, captures the screen and crops it to the dialog.
# Usage: tools/tumbler2-screenshot.sh [build-dir] [output.png]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build/i686}"
out="${2:-$root/tumbler2/dialog.png}"
host="$build/tests/tumbler2/tumbler2_host.exe"
[ -f "$host" ] || { echo "build the tumbler2_host target first: $host" >&2; exit 1; }

work="$(mktemp -d)"
export WINEPREFIX="$work/prefix" WINEDEBUG=-all LC_ALL=ru_RU.UTF-8 WINEDLLOVERRIDES="mscoree,mshtml="
cleanup() { wineserver -k >/dev/null 2>&1 || true; rm -rf "$work"; }
trap cleanup EXIT

"$root/tests/wine/make-template.sh" "$root/build/wine-template"
cp -a "$root/build/wine-template" "$WINEPREFIX"

# The template is headless; this prefix draws into the virtual X screen. Changed in the file,
# before any Wine process starts, so that no part of Wine comes up with the null driver.
# Windows are unmanaged: Xvfb has no window manager, so Wine draws caption and frame itself.
sed -i 's/^"Graphics"="null"/"Graphics"="x11"/' "$WINEPREFIX/user.reg"
printf '\n[Software\\\\Wine\\\\X11 Driver]\n"Managed"="N"\n' >> "$WINEPREFIX/user.reg"

xvfb-run -a -s '-screen 0 1024x768x24' bash -c '
    set -e
    host="$1"; work="$2"
    wine "$host" --screenshot "$(winepath -w "$work/rect.txt")" &
    for i in $(seq 1 600); do [ -s "$work/rect.txt" ] && break; sleep 0.1; done
    [ -s "$work/rect.txt" ] || { echo "the dialog did not appear" >&2; exit 1; }
    sleep 1
    import -window root "$work/screen.png"
    touch "$work/rect.txt.done"
    wait
' _ "$host" "$work"

read -r width height left top < "$work/rect.txt"
convert "$work/screen.png" -crop "${width}x${height}+${left}+${top}" +repage -strip "PNG8:$out"
echo "$out: ${width}x${height}"
