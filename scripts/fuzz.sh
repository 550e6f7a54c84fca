#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang in a tree of their own and runs
# each for SECONDS (default 60), one after another. Fails as soon as a target
# finds a crash, a leak, an input slower than 10 s or one that needs over 2 GB
# (for fuzz_xls: one outside FreeXL, see below); the input is left under
# <tree>/artifacts. Every run draws from the same seed (-seed=1), so a failure in CI
# comes back when the script is run again on the same corpus.
#
#   scripts/fuzz.sh [SECONDS [TARGET...]]
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
build=${QINGHE_FUZZ_DIR:-build-fuzz}
targets=(fuzz_xlsx fuzz_settings fuzz_xls)
if (($# > 1)); then
  targets=("${@:2}")
fi

CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQINGHE_FUZZ=ON -DQINGHE_BUILD_TESTS=OFF -DQINGHE_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --target "${targets[@]}" fuzz_seeds

# Seeds: the committed workbooks, and a small lumo.ini in GBK with CR LF.
seeds=$build/seeds
mkdir -p "$seeds/fuzz_xlsx" "$seeds/fuzz_settings" "$seeds/fuzz_xls" "$build/artifacts"
"$build/fuzz/fuzz_seeds" "$seeds/fuzz_xlsx" tests/data/*.xlsx examples/*.xlsx
cp tests/data/*.xls "$seeds/fuzz_xls/"
printf '[Option]\r\nsjmc=\xc6\xda\xd6\xd0\xbf\xbc\xca\xd4\r\nrandom_t0=5 \r\nscore_t1=0x10\r\n' \
  >"$seeds/fuzz_settings/option.ini"
printf '; note\r\n[other]\r\nsjmc=x\r\n[OPTION]\r\nTitle_FontStyle=[fsBold,fsItalic]\r\n' \
  >"$seeds/fuzz_settings/sections.ini"

# FreeXL (the system's, not instrumented) over-reads, leaks and crashes on some
# damaged files, where the program has it confined in qinghe-xls-reader and
# reports the file as unreadable. So fuzz_xls runs in fork mode, which goes on
# past a crash, ASan's checks of what FreeXL hands the C library and its leaks
# are not reported, and each input it stopped on is run again afterwards: one
# whose trace starts in FreeXL is counted, any other fails the run.
export ASAN_OPTIONS=${ASAN_OPTIONS:-suppressions=$PWD/fuzz/freexl.asan.supp}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/fuzz/freexl.lsan.supp}

# The first frame of a trace that is not the sanitizers', libFuzzer's, the C
# library's or an allocator's.
first_own_frame() {
  grep -E '^ +#[0-9]+ ' "$1" |
    grep -vE ' in (__sanitizer|__interceptor|__asan|__lsan|__ubsan|fuzzer::|malloc|calloc|realloc|operator new)|/libc\.so|sysdeps/' |
    head -n 1 || true
}

for target in "${targets[@]}"; do
  corpus=$build/corpus/$target
  mkdir -p "$corpus"
  echo "== $target: ${seconds} s"
  if [[ $target == fuzz_xls ]]; then
    findings=$build/artifacts/$target
    rm -rf "$findings"
    mkdir -p "$findings"
    "$build/fuzz/$target" -fork=1 -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 -seed=1 \
      -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -artifact_prefix="$findings/" \
      "$corpus" "$seeds/$target" 2>"$build/$target.log" || true
    grep -E '^#[0-9]+:' "$build/$target.log" | tail -n 1 || {
      tail -n 60 "$build/$target.log"
      echo "fuzz.sh: $target did not run" >&2
      exit 1
    }
    freexl=0
    clean=0
    for input in "$findings"/*; do
      [[ -e $input ]] || continue
      if "$build/fuzz/$target" -timeout=10 -rss_limit_mb=2048 "$input" >"$build/rerun.log" 2>&1; then
        clean=$((clean + 1))
      elif [[ $(first_own_frame "$build/rerun.log") == *libfreexl* ]]; then
        freexl=$((freexl + 1))
      else
        tail -n 60 "$build/rerun.log"
        echo "fuzz.sh: $target failed on $input, outside FreeXL" >&2
        exit 1
      fi
    done
    echo "FreeXL itself stopped on $freexl inputs; $clean more ran clean alone (under $findings)"
    continue
  fi
  "$build/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -seed=1 \
    -print_final_stats=1 -artifact_prefix="$build/artifacts/$target-" \
    "$corpus" "$seeds/$target" 2>"$build/$target.log" || {
    tail -n 60 "$build/$target.log"
    echo "fuzz.sh: $target failed; its input is under $build/artifacts" >&2
    exit 1
  }
  grep -E '^stat::(number_of_executed_units|peak_rss_mb)' "$build/$target.log" || true
done
