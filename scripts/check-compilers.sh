#!/usr/bin/env bash
# Builds qinghe-cli with clang as well and checks that a seeded paper comes out
# byte for byte the same as from the g++ build: the draw must not depend on the
# standard library.
#
#   scripts/check-compilers.sh [G++ BUILD TREE]
set -euo pipefail
cd "$(dirname "$0")/.."
source_dir=$(pwd)

gcc_build=$(cd "${1:-build}" && pwd)
clang_build=${QINGHE_CLANG_DIR:-build-clang}
CC=clang CXX=clang++ cmake -S . -B "$clang_build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQINGHE_BUILD_TESTS=OFF -DQINGHE_BUILD_BENCH=OFF >/dev/null
cmake --build "$clang_build" --target qinghe-cli
clang_build=$(cd "$clang_build" && pwd)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
"$gcc_build/src/cli/qinghe-cli" init >/dev/null
"$gcc_build/src/cli/qinghe-cli" import "$source_dir/examples/示例题库.xlsx" >/dev/null
printf '[Option]\r\nrandom_t0=5\r\nrandom_t1=3\r\nrandom_t2=4\r\nrandom_t3=2\r\n' >lumo.ini
"$gcc_build/src/cli/qinghe-cli" compose -o gcc.docx --seed 7
"$clang_build/src/cli/qinghe-cli" compose -o clang.docx --seed 7
if ! cmp -s gcc.docx clang.docx; then
  echo "check-compilers.sh: the g++ and clang builds compose different papers for --seed 7" >&2
  exit 1
fi
echo "check-compilers.sh: g++ and clang compose the same paper for --seed 7 ($(sha256sum <gcc.docx | cut -c1-16))"

# Versions shuffle with the same generator after the draw, and the key follows them.
"$gcc_build/src/cli/qinghe-cli" compose -o gcc.docx --seed 7 --versions 3 --key gcc-key.docx
"$clang_build/src/cli/qinghe-cli" compose -o clang.docx --seed 7 --versions 3 --key clang-key.docx
for name in -A -B -C -key; do
  if ! cmp -s "gcc$name.docx" "clang$name.docx"; then
    echo "check-compilers.sh: the g++ and clang builds compose different $name files for --seed 7" >&2
    exit 1
  fi
done
echo "check-compilers.sh: g++ and clang compose the same versions A to C and key for --seed 7"
