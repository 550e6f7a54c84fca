#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang in a tree of their own and runs
# each for SECONDS (default 60), one after another. Fails as soon as a target
# finds a crash, a leak, an input slower than 10 s or one that needs over 2 GB;
# the input is left under <tree>/artifacts.
#
#   scripts/fuzz.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
build=${QINGHE_FUZZ_DIR:-build-fuzz}
targets=(fuzz_xlsx fuzz_settings)

CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQINGHE_FUZZ=ON -DQINGHE_BUILD_TESTS=OFF -DQINGHE_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --target "${targets[@]}" fuzz_seeds

# Seeds: the committed workbooks, and a small lumo.ini in GBK with CR LF.
seeds=$build/seeds
mkdir -p "$seeds/fuzz_xlsx" "$seeds/fuzz_settings" "$build/artifacts"
"$build/fuzz/fuzz_seeds" "$seeds/fuzz_xlsx" tests/data/*.xlsx examples/*.xlsx
printf '[Option]\r\nsjmc=\xc6\xda\xd6\xd0\xbf\xbc\xca\xd4\r\nrandom_t0=5 \r\nscore_t1=0x10\r\n' \
  >"$seeds/fuzz_settings/option.ini"
printf '; note\r\n[other]\r\nsjmc=x\r\n[OPTION]\r\nTitle_FontStyle=[fsBold,fsItalic]\r\n' \
  >"$seeds/fuzz_settings/sections.ini"

for target in "${targets[@]}"; do
  corpus=$build/corpus/$target
  mkdir -p "$corpus"
  echo "== $target: ${seconds} s"
  "$build/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$build/artifacts/$target-" \
    "$corpus" "$seeds/$target" 2>"$build/$target.log" || {
    tail -n 60 "$build/$target.log"
    echo "fuzz.sh: $target failed; its input is under $build/artifacts" >&2
    exit 1
  }
  grep -E '^stat::(number_of_executed_units|peak_rss_mb)' "$build/$target.log" || true
done
