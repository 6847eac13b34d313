#!/usr/bin/env bash
# The main job on a fresh machine: install, build, create the demo environment and export
# its company data into the intermediate file.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
build=${RENDO_BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DRENDO_BUILD_TESTS=OFF
cmake --build "$build"
demo=${RENDO_DEMO_DIR:-$PWD/demo}
rm -rf "$demo"
eval "$("$build/apps/rendo-demo/rendo-demo" init "$demo")"
"$build/apps/rendo-export/rendo-export" --operator 10
