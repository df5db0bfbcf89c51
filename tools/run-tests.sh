#!/bin/bash
# Builds both architectures and runs every test under Wine (each test in a fresh prefix).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/tools/bootstrap.sh"
jobs="$(nproc)"
"$root/tests/wine/make-template.sh" "$root/build/wine-template"
status=0
for arch in i686 x86_64; do
  build="$root/build/$arch"
  cmake -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-$arch.cmake" >/dev/null
  cmake --build "$build" -j"$jobs"
done
for arch in i686 x86_64; do
  echo "=== tests ($arch) ==="
  ctest --test-dir "$root/build/$arch" -j"$jobs" --output-on-failure || status=1
done
exit $status
