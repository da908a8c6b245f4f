#!/usr/bin/env bash
# What a running dive costs in CPU and wake-ups with each arrangement of the in-dive windows, on a virtual desktop
# like the walks' (Xvfb and openbox; --compositor adds xcompmgr). The X server's extra cost is measured too.
# Usage: scripts/dive_cost_bench.sh [--compositor] [bench arguments: --seconds N --rounds N --only REGEX]
#   (display :150 unless HALVANE_DISPLAY is set)
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/virtual_desktop.sh
build=${HALVANE_BUILD_DIR:-build}
display=${HALVANE_DISPLAY:-:150}
compositor=()
if [ "${1:-}" = "--compositor" ]; then
  compositor=(--compositor)
  shift
fi
ninja -C "$build" -j3 halvane_dive_cost_bench >/dev/null
desktop_folders
desktop_start "$display" "${compositor[@]}"
xserver=${pids[0]}
"$build/bench/halvane_dive_cost_bench" --xserver-pid "$xserver" "$@"
