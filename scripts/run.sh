#!/usr/bin/env bash
# Installs what the project needs, builds the programs it runs and starts Halvane with the local backend.
#
# On a desktop (DISPLAY or WAYLAND_DISPLAY set) it runs there with the user's own folders, session bus and keyring.
# Without one it starts a virtual desktop (Xvfb with a window manager and a tray) with a private session bus, an
# unlocked keyring, a private runtime folder and its own settings folders under $build_dir/virtual-desktop/, kept from
# one run to the next, so nothing of the user's own is touched.
# HALVANE_BACKEND=hosted keeps the configuration file's own backend instead of starting the local one.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${HALVANE_BUILD_DIR:-build}
build_path=$(realpath -m "$build_dir")
# What this script runs; programs that the build does not define (yet) are left out.
run_targets=(halvane halvane-local-backend halvane-browser-host)

virtual=0
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then virtual=1; fi

bash scripts/install-deps.sh
bash scripts/build.sh --configure-only
defined=$(cmake --build "$build_dir" --target help | sed -n 's/^\([^:]*\): .*/\1/p')
targets=()
for t in "${run_targets[@]}"; do grep -qxF "$t" <<<"$defined" && targets+=("$t"); done
bash scripts/build.sh "${targets[@]}"

# The helpers run in sessions of their own, so Ctrl+C reaches only the app; they are stopped once it has quit.
pids=()
app=""
cleanup() {
  # The app first, so it quits in order while its desktop and backend still answer.
  if [ -n "$app" ]; then kill "$app" 2>/dev/null && wait "$app" 2>/dev/null || true; fi
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  if ((virtual)); then rm -rf "$XDG_RUNTIME_DIR"; fi
  rm -f "${backend_log:-}"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

if ((virtual)); then
  # The virtual desktop's own user folders, kept between runs like a real user's, and a runtime folder for this run
  # only.
  state="$build_path/virtual-desktop"
  export XDG_CONFIG_HOME=$state/config XDG_DATA_HOME=$state/data XDG_CACHE_HOME=$state/cache XDG_STATE_HOME=$state/state
  mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_STATE_HOME"
  XDG_RUNTIME_DIR=$(mktemp -d) && chmod 700 "$XDG_RUNTIME_DIR" && export XDG_RUNTIME_DIR
  # A session bus of its own with an unlocked keyring on it, as after a desktop login. The keyring's password is a
  # fixed throwaway one: it guards nothing but the local backend's session. The keyring ends with the bus.
  setsid dbus-daemon --session --nofork --nopidfile --address="unix:path=$XDG_RUNTIME_DIR/bus" 2>/dev/null & pids+=($!)
  export DBUS_SESSION_BUS_ADDRESS="unix:path=$XDG_RUNTIME_DIR/bus"
  for _ in $(seq 50); do [ -S "$XDG_RUNTIME_DIR/bus" ] && break; sleep 0.1; done
  echo -n halvane-virtual-desktop | gnome-keyring-daemon --unlock --components=secrets >/dev/null
  display=77
  while [ -e "/tmp/.X$display-lock" ] || [ -e "/tmp/.X11-unix/X$display" ]; do display=$((display + 1)); done
  export DISPLAY=:$display
  setsid Xvfb "$DISPLAY" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 & pids+=($!)
  for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
  XDG_DATA_DIRS=/usr/local/share:/usr/share setsid openbox >/dev/null 2>&1 & pids+=($!)
  setsid trayer --edge top --align right --widthtype request --height 32 >/dev/null 2>&1 & pids+=($!)
fi

# The app opens "halvane://" sign-in callbacks through this desktop entry.
apps_dir="${XDG_DATA_HOME:-$HOME/.local/share}/applications"
mkdir -p "$apps_dir"
# Quoted as desktop entries want it, so a checkout under a path with spaces or quotes still starts.
exe="$build_path/src/app/halvane"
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
  setsid "$build_dir/tools/local_backend/halvane-local-backend" --port 0 --write-config "$config" >"$backend_log" 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do grep -q '^listening on' "$backend_log" && break; sleep 0.1; done
  grep -q '^listening on' "$backend_log" || { cat "$backend_log"; echo "local backend did not start" >&2; exit 1; }
  echo "Local backend $(sed -n 's/^listening on //p' "$backend_log"), written into $config"
fi

"$build_dir/src/app/halvane" "$@" &
app=$!
if ((virtual)); then
  echo "Halvane runs on the virtual display $DISPLAY (its settings in $build_dir/virtual-desktop/)." \
    "Picture: scripts/screenshot.sh --display $DISPLAY. Stop: Ctrl+C or kill $$."
else
  echo "Halvane runs on your desktop (${WAYLAND_DISPLAY:-$DISPLAY}), in its tray or window." \
    "Stop: Ctrl+C, Quit Halvane in its menu, or kill $$."
fi
status=0
wait "$app" || status=$?
app=""
exit "$status"
