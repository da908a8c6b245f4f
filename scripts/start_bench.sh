#!/usr/bin/env bash
# How fast the real `halvane` program starts, and what it holds in memory, beside a floor program (a plain QLabel
# window) started the same way in turn on the same desktop: exec to the first window mapped (signed out, signed in),
# exec to the main window at its signed-in size (the session read back from the keyring), VmRSS once settled and
# after a short quick start dive. Medians with their ratios to the floor's beside the goals; see bench/start_bench.cpp.
#
# Everything runs in its own PID, mount and network namespaces, on Xvfb with openbox and a tray (trayer), a private
# session bus with an unlocked keyring holding the session of an account made on the local backend, and a second bus
# whose keyring holds none (the same user signed out). The app's settings folder is put back before each start, so
# every start finds the same stored state.
# Usage: scripts/start_bench.sh [--compare OLD_HALVANE] [--runs N] [--settle-seconds N] [--dive-seconds N] [--no-dive]
#   (display :181 unless HALVANE_DISPLAY is set; the app's logs, each run's figures (runs.txt) and the smaps of each
#   start go to build/start_bench/ unless HALVANE_BENCH_LOGS names another folder; HALVANE_BENCH_APP measures another
#   build of the program)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${HALVANE_BUILD_DIR:-build}
display=${HALVANE_DISPLAY:-:181}
all_arguments=("$@")

if [ -z "${HALVANE_BENCH_NAMESPACE:-}" ]; then
  ninja -C "$build" -j3 halvane halvane_main_window_walk halvane-local-backend halvane_floor_label \
    halvane_start_bench >/dev/null
fi
source scripts/virtual_desktop.sh
bench_namespace "$0" "${all_arguments[@]}"
desktop_bus "$0" "${all_arguments[@]}"
logs=$(realpath -m "${HALVANE_BENCH_LOGS:-$build/start_bench}")
rm -rf "$logs"
mkdir -p "$logs"
desktop_folders
desktop_start "$display" --tray
signed_in_user "$logs"

# The same user signed out: a second session bus, with a keyring of its own that holds no session.
signed_out=$work/signed-out
mkdir -p "$signed_out/run" "$signed_out/data"
chmod 700 "$signed_out/run"
signed_out_bus=$(dbus-daemon --session --fork --print-address=1 | head -n 1)
echo -n throwaway | DBUS_SESSION_BUS_ADDRESS=$signed_out_bus XDG_RUNTIME_DIR=$signed_out/run \
  XDG_DATA_HOME=$signed_out/data gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1

cp -a "$XDG_CONFIG_HOME/halvane" "$work/settings"
"$build/bench/halvane_start_bench" --app "$(realpath "${HALVANE_BENCH_APP:-$build/src/app/halvane}")" \
  --floor "$build/bench/halvane_floor_label" --log-dir "$logs" --signed-out-bus "$signed_out_bus" \
  --config-snapshot "$work/settings" "$@"
