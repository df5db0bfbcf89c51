#!/bin/bash
# Builds the store's fuzz targets with clang and libFuzzer (ASan + UBSan) on Linux and runs each
# for the given number of seconds (default 120). Corpora and findings stay in build/fuzz/.
#   keystore/fuzz/run-fuzzers.sh [seconds] [target...]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
out="${FUZZ_OUT:-$root/build/fuzz}"
seconds="${1:-120}"
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(value_stream key_file store_image cipher)
mkdir -p "$out"
common=(-std=c++17 -g -O1 -I"$root" -fsanitize=address,undefined -fno-sanitize-recover=undefined)
lib=("$root/keystore/Gost28147.cpp" "$root/keystore/StoreFormat.cpp")

clang++ "${common[@]}" -o "$out/make_seeds" "$here/MakeSeeds.cpp" "$root/tools/mkstore/StoreBuilder.cpp" "${lib[@]}"
for t in value_stream key_file store_image cipher; do mkdir -p "$out/corpus/$t"; done
"$out/make_seeds" "$out/corpus"

declare -A source=([value_stream]=FuzzValueStream.cpp [key_file]=FuzzKeyFile.cpp
                   [store_image]=FuzzStoreImage.cpp [cipher]=FuzzCipher.cpp)
status=0
for t in "${targets[@]}"; do
  clang++ "${common[@]}" -fsanitize=fuzzer -o "$out/fuzz_$t" "$here/${source[$t]}" "${lib[@]}"
  echo "== fuzz_$t for ${seconds}s"
  mkdir -p "$out/findings/$t"
  if ! "$out/fuzz_$t" -max_total_time="$seconds" -max_len=4096 -print_final_stats=1 \
        -artifact_prefix="$out/findings/$t/" "$out/corpus/$t" 2>"$out/fuzz_$t.log"; then
    echo "fuzz_$t FAILED, see $out/fuzz_$t.log and $out/findings/$t/"
    status=1
  fi
  grep -E "^stat::number_of_executed_units|^stat::new_units_added|^#[0-9]+.*DONE" "$out/fuzz_$t.log" || true
done
exit $status
