#!/bin/bash
# Builds the i686 binaries and runs the benchmarks under Wine in a fresh copy of the template
# prefix: the installation engine's (bench/install) and the start-up one (bench/startup).
# Arguments are passed on to the installation benchmark (e.g. --sizes=1000 --runs=1).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build/i686"
template="$root/build/wine-template"
prefix="$root/build/bench-prefix"

cmake -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-i686.cmake" >/dev/null
cmake --build "$build" -j"$(nproc)" --target setup testdriver install_benchmark startup_benchmark >/dev/null

"$root/tests/wine/make-template.sh" "$template"
rm -rf "$prefix"
cp -a "$template" "$prefix"
export WINEPREFIX="$prefix" WINEDEBUG=-all LC_ALL=ru_RU.UTF-8 WINEDLLOVERRIDES="mscoree,mshtml="
cleanup() {
  wineserver -k >/dev/null 2>&1 || true
  wineserver -w >/dev/null 2>&1 || true
  rm -rf "$prefix"
}
trap cleanup EXIT
wineserver -p5 >/dev/null 2>&1 || true

win() { winepath -w "$1" 2>/dev/null; }
echo "=== installation benchmark (wine $(wine --version 2>/dev/null)) ==="
rc=0
wine "$build/bench/install/install_benchmark.exe" --setup="$(win "$build/bin/setup.exe")" \
  --driver="$(win "$build/tools/testdriver/testdriver.exe")" --work='C:\bench' "$@" || rc=$?
echo
echo "=== start-up benchmark ==="
wine "$build/bench/startup/startup_benchmark.exe" || rc=$?
exit $rc
