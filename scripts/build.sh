#!/usr/bin/env bash
# Configures and builds Halvane into ./build (or $HALVANE_BUILD_DIR): the targets named as arguments, or everything;
# --configure-only stops after configuring (which happens only when needed).
# HALVANE_DEBUG_INFO=lines (as CI sets it) keeps only file and line debug information, which builds faster.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${HALVANE_BUILD_DIR:-build}
options=(-DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE:-RelWithDebInfo})
if [ -n "${HALVANE_DEBUG_INFO:-}" ]; then options+=(-DHALVANE_DEBUG_INFO="$HALVANE_DEBUG_INFO"); fi
# Configured only when the tree has never been, or an option asks for another value than it was configured with;
# otherwise Ninja re-runs CMake by itself when a CMakeLists.txt changed.
needs_configure=0
[ -f "$build_dir/build.ninja" ] && [ -f "$build_dir/CMakeCache.txt" ] || needs_configure=1
if ((!needs_configure)); then
  for option in "${options[@]}"; do
    name=${option#-D}; name=${name%%=*}; value=${option#*=}
    [ "$(sed -n "s/^$name:[A-Z]*=//p" "$build_dir/CMakeCache.txt")" = "$value" ] || needs_configure=1
  done
fi
if ((needs_configure)); then cmake -S . -B "$build_dir" -G Ninja "${options[@]}" >/dev/null; fi
[ "${1:-}" = --configure-only ] && exit 0
if (($#)); then
  cmake --build "$build_dir" -j "$(nproc)" --target "$@"
else
  cmake --build "$build_dir" -j "$(nproc)"
fi
