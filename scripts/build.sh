#!/usr/bin/env bash
# Configures and builds Halvane into ./build (or $HALVANE_BUILD_DIR): the targets named as arguments, or everything.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${HALVANE_BUILD_DIR:-build}
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE:-RelWithDebInfo} >/dev/null
if (($#)); then
  cmake --build "$build_dir" -j "$(nproc)" --target "$@"
else
  cmake --build "$build_dir" -j "$(nproc)"
fi
