#!/usr/bin/env bash
# Configures and builds Halvane into ./build (or $HALVANE_BUILD_DIR): the targets named as arguments, or everything.
# HALVANE_DEBUG_INFO=lines (as CI sets it) keeps only file and line debug information, which builds faster.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${HALVANE_BUILD_DIR:-build}
options=(-DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE:-RelWithDebInfo})
if [ -n "${HALVANE_DEBUG_INFO:-}" ]; then options+=(-DHALVANE_DEBUG_INFO="$HALVANE_DEBUG_INFO"); fi
cmake -S . -B "$build_dir" -G Ninja "${options[@]}" >/dev/null
if (($#)); then
  cmake --build "$build_dir" -j "$(nproc)" --target "$@"
else
  cmake --build "$build_dir" -j "$(nproc)"
fi
