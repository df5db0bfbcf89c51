#!/bin/bash
# Sets the store cipher's throughput beside OpenSSL's gost engine (CryptoPro-A parameters) on this
# machine: the Windows build of gost_bench under Wine, the same source built natively, and
# OpenSslGostBench through the engine. Figures are MB/s (10^6 bytes a second), 16 KiB buffers.
#   bench/keystore/compare-openssl.sh [build dir (default build/i686)] [seconds per routine (default 2)]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="${1:-$root/build/i686}"
seconds="${2:-2}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

exe="$build/bench/keystore/gost_bench.exe"
[ -f "$exe" ] || { echo "build gost_bench first: cmake --build $build --target gost_bench" >&2; exit 1; }
g++ -std=c++17 -O2 -I"$root" -o "$work/gost_bench_native" "$here/GostBench.cpp" "$root/keystore/Gost28147.cpp"
g++ -std=c++17 -O2 -o "$work/openssl_gost_bench" "$here/OpenSslGostBench.cpp" -lcrypto

"$root/tests/wine/run-in-prefix.sh" "$root/build/wine-template" "$work/prefix" "$exe" "$seconds" | tr -d '\r' > "$work/wine.txt"
"$work/gost_bench_native" "$seconds" > "$work/native.txt"
"$work/openssl_gost_bench" "$seconds" > "$work/openssl.txt"

printf '%-18s %14s %14s %14s %8s\n' routine "ours (Wine)" "ours (native)" "OpenSSL gost" "ratio"
status=0
while read -r name wine; do
  native=$(awk -v n="$name" '$1==n {print $2}' "$work/native.txt")
  ossl=$(awk -v n="$name" '$1==n {print $2}' "$work/openssl.txt")
  ratio=$(awk -v a="$wine" -v b="$ossl" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }')
  printf '%-18s %14s %14s %14s %8s\n' "$name" "$wine" "$native" "$ossl" "$ratio"
  # The target: at least the engine's speed for block encryption and cipher feedback.
  case "$name" in ecb-encrypt|cfb-encrypt|cfb-decrypt)
    awk -v a="$wine" -v b="$ossl" 'BEGIN { exit !(a >= b) }' || status=1 ;;
  esac
done < "$work/wine.txt"
echo "(OpenSSL's ecb-encrypt is its gost89-cbc; its cipher feedback also meshes the key every 1 KiB)"
[ $status = 0 ] || echo "slower than the OpenSSL engine" >&2
exit $status
