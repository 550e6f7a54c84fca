#!/usr/bin/env bash
# Installs what is missing, builds, and starts 青禾组卷 in its working folder,
# which holds a ready question bank (made on the first start).
set -euo pipefail
cd "$(dirname "$0")/.."
source_dir=$(pwd)

bash scripts/install-deps.sh

build=${QINGHE_BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$(nproc)" --target qinghe qinghe-cli
build=$(cd "$build" && pwd)

home=${QINGHE_HOME:-$HOME/qinghe}
mkdir -p "$home"
cd "$home"
if [ ! -e tkb.mdb ]; then
  "$build/src/cli/qinghe-cli" init
  sample="$source_dir/examples/示例题库.xlsx"
  if [ -f "$sample" ]; then
    "$build/src/cli/qinghe-cli" import "$sample" || echo "示例题库未能导入，题库为空。"
  fi
fi

echo "工作目录: $home"
exec "$build/src/app/qinghe"
