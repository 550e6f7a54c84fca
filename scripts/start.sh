#!/usr/bin/env bash
# Installs what is missing, builds, and starts 青禾组卷 in its working folder,
# which holds a ready question bank (made on the first start).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

build=${QINGHE_BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$(nproc)" --target qinghe
build=$(cd "$build" && pwd)

# The program makes its folder ($QINGHE_HOME or ~/qinghe) and, on the first
# start, the bank there from the sample workbook, as it does from the menu.
echo "工作目录: ${QINGHE_HOME:-$HOME/qinghe}"
exec "$build/src/app/qinghe" --home
