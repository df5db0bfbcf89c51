#!/bin/bash
# Pictures of the background window as the user sees it, under Xvfb with Wine's X11 driver: the
# sample product is installed silently, then the interactive run reinstalls it (Yes to the
# question about the installed version) while the whole screen is taken every quarter second:
# the copy with its billboard (a large data file makes it last), then the gradient and the title
# behind the completion dialog.
# The frames land in <output-folder> as frame-NN.png; choose the ones to keep by looking.
# Usage: tools/background-pictures.sh [-b build-dir] <output-folder>
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build/i686"
while getopts "b:" option; do
  case "$option" in
    b) build="$(cd "$OPTARG" && pwd)" ;;
    *) sed -n '2,8p' "$0" >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
[ $# -eq 1 ] || { sed -n '2,8p' "$0" >&2; exit 2; }
out="$(mkdir -p "$1" && cd "$1" && pwd)"
driver="$build/tools/testdriver/testdriver.exe"
for f in "$driver" "$build/bin/setup.exe"; do
  [ -f "$f" ] || { echo "build setup, testdriver and the stand-ins first: $f" >&2; exit 1; }
done
command -v import >/dev/null || { echo "needs ImageMagick's import" >&2; exit 1; }

work="$(mktemp -d)"
export WINEPREFIX="$work/prefix" WINEDEBUG=-all LC_ALL=ru_RU.UTF-8 WINEDLLOVERRIDES="mscoree,mshtml="
cleanup() { wineserver -k >/dev/null 2>&1 || true; rm -rf "$work"; }
trap cleanup EXIT

"$root/tests/wine/make-template.sh" "$root/build/wine-template"
cp -a "$root/build/wine-template" "$WINEPREFIX"
sed -i 's/^"Graphics"="null"/"Graphics"="x11"/' "$WINEPREFIX/user.reg"
printf '\n[Software\\\\Wine\\\\X11 Driver]\n"Managed"="N"\n' >> "$WINEPREFIX/user.reg"

dist="$WINEPREFIX/drive_c/Distribution"
"$root/tools/make-sample-distribution.sh" "$build" "$dist"
printf 'default press Cancel\n' > "$work/cancel.txt"
rm -f "$out"/frame-*.png

xvfb-run -a -s '-screen 0 1024x768x24' bash -c '
  driver="$1"; work="$2"; dist="$3"; out="$4"
  run() { # script, grace, arguments...
    local script="$1" grace="$2"; shift 2
    wine "$driver" --script "$(winepath -w "$script")" --grace "$grace" --timeout 120 -- "$@" >/dev/null 2>&1
  }
  run "$work/cancel.txt" 1 "C:\\Distribution\\setup.exe" -a silent.ini
  # a large data file makes the copy last long enough to be seen; the completion dialog is left
  # up for the grace period
  head -c 600000000 /dev/zero > "$dist/Core/gate.dat"
  printf "match \"Найдена установленная версия\" press Yes\n" > "$work/yes.txt"
  ( for i in $(seq 1 40); do import -window root "$work/frame-$(printf %02d $i).png"; sleep 0.25; done ) &
  grabs=$!
  run "$work/yes.txt" 4 "C:\\Distribution\\setup.exe"
  wait $grabs || true
' _ "$driver" "$work" "$dist" "$out" || true
ls "$work"/frame-*.png >/dev/null 2>&1 && cp "$work"/frame-*.png "$out"/ || true
ls "$out"
