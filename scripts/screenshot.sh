#!/usr/bin/env bash
# Starts Halvane on a virtual screen with a window manager and a tray, and saves a picture of the whole screen.
# Usage: scripts/screenshot.sh [output.png]   (builds first; uses throw-away settings)
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/virtual_desktop.sh
out=$(realpath -m "${1:-build/screenshots/halvane.png}")
bash scripts/build.sh >/dev/null
mkdir -p "$(dirname "$out")"
desktop_folders
desktop_start "${HALVANE_SCREENSHOT_DISPLAY:-:97}" --tray
desktop_spawn "${HALVANE_BUILD_DIR:-build}/src/app/halvane"
sleep "${HALVANE_SCREENSHOT_DELAY:-3}"
import -window root "$out"
echo "$out"
