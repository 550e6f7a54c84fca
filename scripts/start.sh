#!/usr/bin/env bash
# Installs what is missing, builds, and starts 青禾组卷 in its working folder.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

build=${QINGHE_BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$(nproc)" --target qinghe qinghe-cli

echo "已构建: $build/qinghe"
