#!/usr/bin/env bash
# Installs what the project needs, builds it and runs every test headless: the fuzz targets (page server requests,
# host matching) briefly, then the whole CTest suite.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
HALVANE_FUZZ_SECONDS=${HALVANE_FUZZ_SECONDS:-15} bash scripts/fuzz.sh
build_dir=${HALVANE_BUILD_DIR:-build}
export QT_QPA_PLATFORM=offscreen
# A private runtime dir keeps the tests' sockets and settings away from the user's own.
export XDG_RUNTIME_DIR=$(mktemp -d) && chmod 700 "$XDG_RUNTIME_DIR"
export XDG_CONFIG_HOME=$(mktemp -d) XDG_DATA_HOME=$(mktemp -d)
cd "$build_dir"
ctest --output-on-failure -j "$(nproc)"
