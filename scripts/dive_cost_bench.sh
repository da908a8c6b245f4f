#!/usr/bin/env bash
# What a running dive costs in CPU and wake-ups, as a user pays for it: the real `halvane` program on a virtual
# desktop (Xvfb and openbox; --compositor adds xcompmgr), signed in against the local backend, a dive started through
# `halvane --quick-start` with its blocker on, among --background N ordinary sleeping processes of the user (300
# unless given), and beside it a floor program (a QLabel updated once a second) measured over the same seconds. Each
# row: the main window and the timer, the main window minimised and the timer, the floating timer only, no window
# open, the popover open from the tray icon (a tray host runs); the X server's extra cost too, and each row's CPU as a
# ratio to the floor's beside its goal, and the floor program once more with its window hidden: what a Qt program pays
# for the no-window row's one wake-up a second with nothing to draw. See bench/dive_cost_real_app.cpp.
#
# Everything runs in its own PID, mount and network namespace (a private folder for the X socket, loopback only): the
# blocker sees and can quit only what runs here, the stand-in "slack" among them, never a real program.
#
# --sound turns brown noise on and gives the namespace a headless PulseAudio with a null sink (and a reader, so it
# pulls in real time): the figures then include the audio path, the audio module loaded.
#
# --load N keeps N busy loops running through the measurement, as on a machine at work. HALVANE_BENCH_APP measures
# another build of the program (an older one, for a before and after) in the same setting.
#
# --in-process measures the in-dive windows inside the bench program instead (no blocker, no app around them: the
# drawing alone, for quick comparisons).
# Usage: scripts/dive_cost_bench.sh [--in-process] [--compositor] [--sound] [--background N] [--load N]
#                                   [bench arguments: --seconds N --rounds N --only REGEX]
#   (display :180 unless HALVANE_DISPLAY is set; the app's logs and a picture of each row go to build/dive_cost_bench/
#   unless HALVANE_BENCH_LOGS names another folder, so that two builds can be measured side by side in the same
#   seconds, each on its own display)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${HALVANE_BUILD_DIR:-build}
display=${HALVANE_DISPLAY:-:180}
all_arguments=("$@")
in_process=0
compositor=()
sound=0
background=300
load=0
rest=()
while [ $# -gt 0 ]; do
  case $1 in
  --in-process) in_process=1 ;;
  --compositor) compositor=(--compositor) ;;
  --sound) sound=1 ;;
  --background) background=$2; shift ;;
  --load) load=$2; shift ;;
  *) rest+=("$1") ;;
  esac
  shift
done

if ((in_process)); then
  ninja -C "$build" -j3 halvane_dive_cost_bench >/dev/null
  source scripts/virtual_desktop.sh
  desktop_folders
  desktop_start "$display" "${compositor[@]}"
  "$build/bench/halvane_dive_cost_bench" --xserver-pid "${pids[0]}" "${rest[@]}"
  exit
fi

if [ -z "${HALVANE_BENCH_NAMESPACE:-}" ]; then
  ninja -C "$build" -j3 halvane halvane_main_window_walk halvane-local-backend blockable_app halvane_floor_label \
    halvane_dive_cost_bench >/dev/null
fi
source scripts/virtual_desktop.sh
bench_namespace "$0" "${all_arguments[@]}"
desktop_bus "$0" "${all_arguments[@]}"
logs=$(realpath -m "${HALVANE_BENCH_LOGS:-$build/dive_cost_bench}")
rm -rf "$logs"
mkdir -p "$logs"
desktop_folders bin
desktop_start "$display" --tray "${compositor[@]}"
xserver=${pids[0]}
extra_defaults=()
((sound)) && extra_defaults=('"brownNoiseEnabled": {"type": "bool", "value": true}')
signed_in_user "$logs" "${extra_defaults[@]}"

if ((sound)); then
  pulseaudio --daemonize=no -n --exit-idle-time=-1 --disallow-exit -L module-native-protocol-unix \
    -L "module-null-sink sink_name=bench_null rate=48000" >"$logs/pulseaudio.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 50); do [ -S "$XDG_RUNTIME_DIR/pulse/native" ] && break; sleep 0.1; done
  parec --latency-msec=20 -d bench_null.monitor --raw >/dev/null 2>&1 &
  pids+=($!)
fi
# A stand-in "Slack" (the quick start dive blocks it): the blocker has to quit it.
cp "$build/tests/support/blockable_app" "$HOME/bin/slack"
printf '[Desktop Entry]\nType=Application\nName=Slack\nExec="%s" %%U\n' "$HOME/bin/slack" \
  >"$XDG_DATA_HOME/applications/slack.desktop"

# The user's other processes: cheap sleepers with ordinary names.
mkdir -p "$work/background"
names=(backup-agent sync-daemon file-indexer mail-check print-queue notes-helper update-notifier media-scanner)
for name in "${names[@]}"; do ln -s "$(command -v sleep)" "$work/background/$name"; done
for i in $(seq "$background"); do
  "$work/background/${names[$((i % ${#names[@]}))]}" infinity &
  pids+=($!)
done

busy=()
for _ in $(seq "$load"); do
  sh -c 'while :; do :; done' &
  busy+=($!)
done
status=0
"$build/bench/halvane_dive_cost_bench" --app "${HALVANE_BENCH_APP:-$build/src/app/halvane}" --floor "$build/bench/halvane_floor_label" \
  --fake-app "$HOME/bin/slack" --xserver-pid "$xserver" --log-dir "$logs" "${rest[@]}" || status=$?
((${#busy[@]})) && kill "${busy[@]}"
if ((sound)); then
  if grep -q "Brown noise playing" "$logs/app-round-0.log"; then echo "sound: brown noise played through the dive"
  else echo "SOUND NOT PLAYED: see $logs/app-round-0.log"; status=1; fi
fi
exit "$status"
