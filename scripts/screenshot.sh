#!/usr/bin/env bash
# Starts Halvane on a virtual screen with a window manager and a tray, and saves a picture of the whole screen.
# Usage: scripts/screenshot.sh [output.png]   (builds first; uses throw-away settings)
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(realpath -m "${1:-build/screenshots/halvane.png}")
bash scripts/build.sh >/dev/null
mkdir -p "$(dirname "$out")"
export DISPLAY=:97
export XDG_CONFIG_HOME=$(mktemp -d) XDG_DATA_HOME=$(mktemp -d) XDG_RUNTIME_DIR=$(mktemp -d)
chmod 700 "$XDG_RUNTIME_DIR"
pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done' EXIT
Xvfb "$DISPLAY" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 & pids+=($!)
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
openbox >/dev/null 2>&1 & pids+=($!)
trayer --edge top --align right --widthtype request --height 32 >/dev/null 2>&1 & pids+=($!)
sleep 1
"${HALVANE_BUILD_DIR:-build}/src/app/halvane" >/dev/null 2>&1 & pids+=($!)
sleep "${HALVANE_SCREENSHOT_DELAY:-3}"
import -window root "$out"
echo "$out"
