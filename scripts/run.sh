#!/usr/bin/env bash
# Installs what the project needs, builds Halvane and starts it with the local backend. Without a display it starts
# a virtual one (Xvfb with a window manager and a tray), so the program still runs.
# HALVANE_BACKEND=hosted keeps the configuration file's own backend instead of starting the local one.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
bash scripts/install-deps.sh
bash scripts/build.sh
build_dir=${HALVANE_BUILD_DIR:-build}
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; }
trap cleanup EXIT

if [ -z "${DISPLAY:-}" ]; then
  export DISPLAY=:77
  Xvfb "$DISPLAY" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 & pids+=($!)
  for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
  openbox >/dev/null 2>&1 & pids+=($!)
  trayer --edge top --align right --widthtype request --height 32 >/dev/null 2>&1 & pids+=($!)
fi

# The app opens "halvane://" sign-in callbacks through this desktop entry.
apps_dir="${XDG_DATA_HOME:-$HOME/.local/share}/applications"
mkdir -p "$apps_dir"
# Quoted as desktop entries want it, so a checkout under a path with spaces or quotes still starts.
exe="$root/$build_dir/src/app/halvane"
q=${exe//\\/\\\\}; q=${q//\"/\\\"}; q=${q//\`/\\\`}; q=${q//\$/\\\$}; q=${q//\\/\\\\}; q=${q//%/%%}
while IFS= read -r line; do
  case $line in
  "Exec=halvane --quick-start") printf 'Exec="%s" --quick-start\n' "$q" ;;
  Exec=*) printf 'Exec="%s" %%u\n' "$q" ;;
  *) printf '%s\n' "$line" ;;
  esac
done < data/halvane.desktop > "$apps_dir/halvane.desktop"
command -v update-desktop-database >/dev/null && update-desktop-database "$apps_dir" >/dev/null 2>&1 || true

if [ "${HALVANE_BACKEND:-local}" = local ]; then
  config="${XDG_CONFIG_HOME:-$HOME/.config}/halvane/config.json"
  backend_log=$(mktemp)
  "$build_dir/tools/local_backend/halvane-local-backend" --port 0 --write-config "$config" >"$backend_log" 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do grep -q '^listening on' "$backend_log" && break; sleep 0.1; done
  grep '^listening on' "$backend_log" || { cat "$backend_log"; echo "local backend did not start" >&2; exit 1; }
fi

"$build_dir/src/app/halvane" "$@"
