#!/usr/bin/env bash
# Builds the Debian packages from a Release build without tests and prints their paths: the
# workstation's (syousei-rendo) first, then the server's (syousei-rendo-server).
#
#   RENDO_PACKAGE_BUILD_DIR  build folder (default: build-package)
#   RENDO_JOBS               parallel build jobs (default: the number of processors)
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh >&2
build=${RENDO_PACKAGE_BUILD_DIR:-build-package}
jobs=${RENDO_JOBS:-$(nproc)}
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DRENDO_BUILD_TESTS=OFF -DRENDO_BUILD_GUI=ON "${launcher[@]}" >&2
cmake --build "$build" -j "$jobs" >&2
rm -f "$build"/*.deb
(cd "$build" && cpack -G DEB >&2)
for deb in "$PWD/$build"/syousei-rendo_*.deb "$PWD/$build"/syousei-rendo-server_*.deb; do
  [ -f "$deb" ] || exit 1
  echo "$deb"
done
