#!/usr/bin/env bash
# Installs what the project needs, builds with AddressSanitizer and UndefinedBehaviorSanitizer,
# starts the Firebird server for the client-mode tests (label "server") and runs every test; then
# runs each fuzz target a few seconds over its corpus, and builds and checks the Debian package.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
build=${RENDO_TEST_BUILD_DIR:-build-test}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DRENDO_SANITIZE=ON
cmake --build "$build"

# A server that was running before stays running; one started here is stopped again.
if ! bash scripts/firebird-server.sh status >/dev/null 2>&1; then
  trap 'bash scripts/firebird-server.sh stop' EXIT
fi
# The module of this build is not instrumented: the server is no sanitizer build.
module=$build/src/server/librendo_udr.so
[[ $module == /* ]] || module=$PWD/$module
RENDO_UDR_MODULE=$module bash scripts/firebird-server.sh start

ctest --test-dir "$build" --output-on-failure -j "$(nproc)"
bash scripts/fuzz.sh "${RENDO_FUZZ_SECONDS:-5}"
deb=$(bash scripts/package.sh)
bash scripts/package-check.sh "$deb" "${RENDO_PACKAGE_BUILD_DIR:-build-package}"
