#!/usr/bin/env bash
# Installs what the project needs, builds with AddressSanitizer and UndefinedBehaviorSanitizer,
# builds the Debian packages, sets the Firebird server up from the server's package for the
# client-mode tests (label "server") and runs every test; then runs each fuzz target a few seconds
# over its corpus, and checks both packages.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
build=${RENDO_TEST_BUILD_DIR:-build-test}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DRENDO_SANITIZE=ON
cmake --build "$build"
debs=$(bash scripts/package.sh)
workstation_deb=$(sed -n 1p <<<"$debs")
server_deb=$(sed -n 2p <<<"$debs")

# A server that was running before stays running; one started here is stopped again.
if ! bash scripts/firebird-server.sh status >/dev/null 2>&1; then
  trap 'bash scripts/firebird-server.sh stop' EXIT
fi
RENDO_SERVER_DEB=$server_deb bash scripts/firebird-server.sh start

ctest --test-dir "$build" --output-on-failure -j "$(nproc)"
bash scripts/fuzz.sh "${RENDO_FUZZ_SECONDS:-5}"
bash scripts/package-check.sh "$workstation_deb" "$server_deb" "${RENDO_PACKAGE_BUILD_DIR:-build-package}"
