#!/usr/bin/env bash
# The main job on a fresh machine: install, build, create the demo environment and export
# its company data into the intermediate file.
#
#   RENDO_BUILD_DIR  build folder (default: build)
#   RENDO_DEMO_DIR   demo environment (default: ./demo; a previous demo there is replaced)
#   RENDO_JOBS       parallel build jobs (default: the number of processors)
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
build=${RENDO_BUILD_DIR:-build}
jobs=${RENDO_JOBS:-$(nproc)}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DRENDO_BUILD_TESTS=OFF -DRENDO_BUILD_GUI=OFF
cmake --build "$build" --target rendo-demo rendo-export -j "$jobs"

demo=${RENDO_DEMO_DIR:-$PWD/demo}
# Only ever remove a folder that an earlier run made; rendo-demo refuses anything else.
if [ -f "$demo/program/AppInfo.ini" ] && [ -f "$demo/registry.ini" ]; then
  rm -rf "$demo"
fi
eval "$("$build/apps/rendo-demo/rendo-demo" init "$demo")"

file=$("$build/apps/rendo-export/rendo-export" --operator 10)
echo
echo "中間ファイル: $file"
