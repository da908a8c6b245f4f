#!/usr/bin/env bash
# Saves a picture of the whole screen (default build/screenshots/halvane.png).
# Usage: scripts/screenshot.sh [output.png]                   starts Halvane on a virtual screen with a window
#                                                             manager and a tray first (builds it; throw-away settings)
#        scripts/screenshot.sh --display :77 [output.png]     pictures a display that already runs, e.g. scripts/run.sh's
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${1:-}" = --display ]; then
  out=$(realpath -m "${3:-build/screenshots/halvane.png}")
  mkdir -p "$(dirname "$out")"
  DISPLAY=$2 import -window root "$out"
  echo "$out"
  exit
fi
source scripts/virtual_desktop.sh
out=$(realpath -m "${1:-build/screenshots/halvane.png}")
bash scripts/build.sh halvane >/dev/null
mkdir -p "$(dirname "$out")"
desktop_folders
desktop_start "${HALVANE_SCREENSHOT_DISPLAY:-:97}" --tray
desktop_spawn "${HALVANE_BUILD_DIR:-build}/src/app/halvane"
sleep "${HALVANE_SCREENSHOT_DELAY:-3}"
import -window root "$out"
echo "$out"
