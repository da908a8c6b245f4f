#!/usr/bin/env bash
# Installs what the project needs, builds Halvane and starts it. Without a display it starts a virtual one (Xvfb),
# so the program still runs.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
build_dir=${HALVANE_BUILD_DIR:-build}
if [ -z "${DISPLAY:-}" ]; then
  export DISPLAY=:77
  Xvfb "$DISPLAY" -screen 0 1280x800x24 >/dev/null 2>&1 &
  trap 'kill $! 2>/dev/null' EXIT
  sleep 1
fi
"$build_dir/src/app/halvane" "$@"
