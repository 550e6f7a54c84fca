#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite (GUI tests offscreen).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

build=${QINGHE_BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQINGHE_WERROR=ON >/dev/null
cmake --build "$build" -j "$(nproc)"

export QT_QPA_PLATFORM=offscreen
# CTest stops the tests' PostgreSQL cluster itself; this covers a run cut short.
trap 'bash scripts/pgcluster.sh stop "$build/pgcluster"' EXIT
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" "$@"

# The same seeded paper from a clang build as from the g++ build.
bash scripts/check-compilers.sh "$build"

# A short run of each fuzz target; a crash fails the script.
bash scripts/fuzz.sh 60
