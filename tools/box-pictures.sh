#!/bin/bash
# Takes a picture of every box a program shows: runs it under the test driver with --pictures in
# a fresh prefix drawn by Wine's X11 driver under Xvfb, so that the pictures show the boxes as
# the user sees them (Russian texts included). Pictures land as BMP files, and as PNG as well when
# ImageMagick's convert is there.
# Usage: tools/box-pictures.sh [-b build-dir] [-s answers.txt] <output-folder> [-- <program.exe> [args...]]
#   Without a program: the interactive run of the sample product's setup.exe (its distribution
#   is made as tools/demo.sh makes it). The answers (the driver's script) default to pressing
#   the default button of every box.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build/i686"
answers=""
while getopts "b:s:" option; do
  case "$option" in
    b) build="$(cd "$OPTARG" && pwd)" ;;
    s) answers="$(cd "$(dirname "$OPTARG")" && pwd)/$(basename "$OPTARG")" ;;
    *) sed -n '2,10p' "$0" >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
[ $# -ge 1 ] || { sed -n '2,10p' "$0" >&2; exit 2; }
out="$(mkdir -p "$1" && cd "$1" && pwd)"; shift
[ "${1:-}" = "--" ] && shift
driver="$build/tools/testdriver/testdriver.exe"
[ -f "$driver" ] || { echo "build the testdriver target first: $driver" >&2; exit 1; }

work="$(mktemp -d)"
export WINEPREFIX="$work/prefix" WINEDEBUG=-all LC_ALL=ru_RU.UTF-8 WINEDLLOVERRIDES="mscoree,mshtml="
cleanup() { wineserver -k >/dev/null 2>&1 || true; rm -rf "$work"; }
trap cleanup EXIT

"$root/tests/wine/make-template.sh" "$root/build/wine-template"
cp -a "$root/build/wine-template" "$WINEPREFIX"
# The template is headless; this prefix draws into the virtual X screen (changed in the file,
# before any Wine process starts). Xvfb has no window manager: Wine draws captions and frames.
sed -i 's/^"Graphics"="null"/"Graphics"="x11"/' "$WINEPREFIX/user.reg"
printf '\n[Software\\\\Wine\\\\X11 Driver]\n"Managed"="N"\n' >> "$WINEPREFIX/user.reg"

program=()
if [ $# -eq 0 ]; then
  [ -f "$build/bin/setup.exe" ] || { echo "build setup.exe and the stand-ins first (tools/demo.sh does)" >&2; exit 1; }
  dist="$WINEPREFIX/drive_c/Distribution"
  "$root/tools/make-distribution.sh" "$root/sample" "$dist" "$build/bin/setup.exe"
  mkdir -p "$dist/Logon" "$dist/redist" "$work/cab"
  cp "$build/tools/servicestandin/servicestandin.exe" "$dist/Core/gatesvc.exe"
  cp "$build/tools/comstandin/comstandin.dll" "$dist/Client/gategrid.ocx"
  cp "$build/tools/loginstandin/load_kov.dll" "$dist/Logon/load_kov.dll"
  cp "$build/tools/modulestandin/modulestandin.exe" "$dist/Core/KestrelSrv.exe"
  cp "$build/tools/rediststandin/rediststandin.exe" "$dist/redist/runtime.exe"
  cp "$build/tools/rediststandin/rediststandin.exe" "$work/cab/cabprog.exe"
  (cd "$work/cab" && gcab -c -n "$dist/redist1.cab" cabprog.exe)
  program=('C:\Distribution\setup.exe')
else
  program=("$@")
fi
if [ -z "$answers" ]; then
  answers="$work/answers.txt"
  echo "# every box: its default button, else what Escape would do" > "$answers"
fi

rm -f "$out"/*.bmp "$out"/*.png
xvfb-run -a -s '-screen 0 1024x768x24' bash -c '
  driver="$1"; answers="$2"; out="$3"; work="$4"; shift 4
  # A program given by its Unix path runs from there. (No Wine process may start before this
  # session: one without the X display would leave a desktop that cannot draw.)
  program="$1"; shift
  [ -f "$program" ] && program="$(winepath -w "$program")"
  set -- "$program" "$@"
  wine "$driver" --script "$(winepath -w "$answers")" --transcript "$(winepath -w "$work/transcript.txt")" \
    --pictures "$(winepath -w "$out")" --timeout 600 -- "$@"
' _ "$driver" "$answers" "$out" "$work" "${program[@]}" || true
cp "$work/transcript.txt" "$out/transcript.txt"
if command -v convert >/dev/null; then
  for picture in "$out"/*.bmp; do
    [ -f "$picture" ] && convert "$picture" "${picture%.bmp}.png"
  done
fi
grep -h '^note: ' "$out/transcript.txt" >&2 || true
ls "$out"
