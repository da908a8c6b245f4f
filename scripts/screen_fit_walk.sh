#!/usr/bin/env bash
# Walks every window of Halvane at a large text size on a 1280×800 virtual screen with openbox and a tray, and checks
# that each lies within the screen's free area (title bar included) and that the buttons that end a screen (Dive In,
# Continue, Done) and the fields one types into can be seen: the main window (setup, home), Terms, Settings (every
# tab; Blocking with the message under its site field), the quick start panel (Manual, Advanced, Review Setup), the
# tray popover, the checklist and the summary after a dive. Once with QT_FONT_DPI=144 (text 1.5 times as large, laid
# out anew) and once with QT_SCALE_FACTOR=2 (everything twice as large: a 640×400 screen to the app). The real
# application with a command pipe (tools/screen_fit_walk) answers where its windows and controls are; pictures of
# each step go to build/screenshots/screen_fit_walk_<size>_<step>.png. Starts a dive: runs in a PID namespace of its
# own. Exits non-zero when a check fails.
# Usage: scripts/screen_fit_walk.sh [dpi|scale]   (both by default; display :119 unless HALVANE_DISPLAY is set)
set -euo pipefail
if [ $# -eq 0 ]; then
  status=0
  "$0" dpi || status=1
  "$0" scale || status=1
  exit $status
fi
# shellcheck source=scripts/virtual_desktop.sh
source "$(dirname "$0")/virtual_desktop.sh"
walk_namespace "$0" "$@"
cd "$(dirname "$0")/.."
desktop_bus "$0" "$@"
build=${HALVANE_BUILD_DIR:-build}
display=${HALVANE_DISPLAY:-:119}
size=$1
case $size in
dpi) export QT_FONT_DPI=144 ;;
scale) export QT_SCALE_FACTOR=2 ;;
*) echo "usage: $0 [dpi|scale]" >&2; exit 2 ;;
esac
out=$(realpath -m "$build/screenshots")
ninja -C "$build" -j3 halvane_screen_fit_walk halvane-local-backend >/dev/null
mkdir -p "$out"
echo "== $size (QT_FONT_DPI=${QT_FONT_DPI:-} QT_SCALE_FACTOR=${QT_SCALE_FACTOR:-})"

desktop_folders
# The app's log is kept beside the pictures.
trap 'cat "$work"/log* >"$out/screen_fit_walk_$size.log" 2>/dev/null || true; cleanup_desktop' EXIT
mkdir -p "$XDG_CONFIG_HOME/halvane" "$XDG_DATA_HOME/applications"
# A few applications for the review's lists.
entry() { # entry id name categories
  printf '[Desktop Entry]\nType=Application\nName=%s\nExec=/usr/bin/%s\nCategories=%s\n' "$2" "$1" "$3" \
    >"$XDG_DATA_HOME/applications/$1.desktop"
}
entry org.mozilla.firefox Firefox "Network;WebBrowser;"
entry code "Visual Studio Code" "Development;IDE;"
entry org.gnome.TextEditor "Text Editor" "Utility;TextEditor;"
entry slack Slack "Network;Chat;"
entry discord Discord "Network;Chat;"
entry spotify Spotify "Audio;Music;"
settings() { # settings SETUP_DONE
  cat >"$XDG_CONFIG_HOME/halvane/defaults.json" <<JSON
{"format": 1, "values": {"hasCompletedAppSetup": {"type": "bool", "value": $1},
                         "browserExtensionConnectedFamilies": {"type": "strings", "value": ["chromium"]},
                         "hotKeyUseAIByDefault": {"type": "bool", "value": true}}}
JSON
}
desktop_start "$display" --tray
local_backend_start "$XDG_CONFIG_HOME/halvane/config.json" "$work/backend.log"
pids+=("$backend_pid")

shot() { import -window root "$out/screen_fit_walk_${size}_$1.png"; }
# is WANTED command...: the command's answer is WANTED within 6 s; says what it was otherwise.
is() {
  local want=$1 got=""
  shift
  for _ in $(seq 60); do
    got=$("$@")
    [ "$got" = "$want" ] && return 0
    sleep 0.1
  done
  echo "     (wanted $want, got $got)"
  return 1
}
fits() { is none ask outside; }
seen() { is yes ask seen "$1"; }
press() { # press NAME: clicks the named control
  local at; at=$(ask point "$1")
  if [ "$at" = none ]; then echo "     (no $1 to press)"; return 1; fi
  read -r x y <<<"$at"
  xdotool mousemove "$x" "$y" click 1
  sleep 0.5
}
start_app() {
  walk_driver "$build/tools/screen_fit_walk/halvane_screen_fit_walk"
  for _ in $(seq 300); do [ "$(ask tray)" != none ] && break; sleep 0.1; done
  sleep 1
}
stop_app() {
  say quit
  exec 3>&-
  sleep 1.5
  rm -f "$work/commands"
  mv "$work/log" "$work/log.$((++runs))"
}
runs=0
# signed_up: an account made on the backend and signed in, by the app itself.
signed_up() {
  say signup "diver$RANDOM@example.org" "a long enough password"
  for _ in $(seq 100); do grep -q '^auth=yes' "$work/answers" && return 0; sleep 0.1; done
  return 1
}
# shown NAME: a window of that name is on screen.
shown() {
  for _ in $(seq 50); do ask windows | tr ' ' '\n' | grep -q "^$1:" && return 0; sleep 0.1; done
  echo "     (windows: $(ask windows))"
  return 1
}

# 1. Signed in for the first time: the setup in the main window, and the terms beside it.
settings false
start_app
check "an account is made and signed in" signed_up
sleep 2
shot setup
check "the main window (setup) lies within the screen" fits
check "the setup's terms link can be seen" seen Terms_\&_Conditions
check "the terms link opens the terms" press Terms_\&_Conditions
sleep 1
shot terms
check "the terms window is open" shown Terms_\&_Conditions
check "the main window and the terms lie within the screen" fits
xdotool key ctrl+w
stop_app

# 2. Set up: home, Settings, the panel, a dive, the popover, the checklist and the summary.
settings true
start_app
shot home
check "the main window (home) lies within the screen" fits
xdotool key ctrl+comma
sleep 1
check "Ctrl+, opens Settings within the screen" fits
for tab in General Hotkeys Audio Blocking Account About; do
  press "$tab" || true
  shot "settings_$tab"
  check "Settings › $tab lies within the screen" fits
done
check "the Blocking tab opens" press Blocking
check "the site field can be seen" seen "Add_domain_(e.g.,_example.com)"
check "the site field takes the keyboard" press "Add_domain_(e.g.,_example.com)"
xdotool type --delay 20 "com"
xdotool key Return
sleep 0.5
shot settings_blocking_message
check "the message under the site field can be seen" seen "is_an_ending_many_sites_share"
xdotool key Escape
sleep 0.5

xdotool key shift+alt+f
sleep 1.5
check "the quick start panel opens" seen goalField
check "the panel lies within the screen" fits
check "its Dive In can be seen" seen Dive_In
check "Manual is chosen" press manualMode
shot panel_manual
check "Manual: the panel lies within the screen" fits
check "Manual: Dive In can be seen" seen Dive_In
check "the advanced options open" press advancedToggle
sleep 0.6
shot panel_advanced
check "Advanced: the panel lies within the screen" fits
check "Advanced: Dive In can be seen" seen Dive_In
check "the advanced options close" press advancedToggle
check "AI is chosen" press aiMode
check "the goal field takes the keyboard" press goalField
xdotool type --delay 20 "Write the quarterly report"
xdotool key Return
for _ in $(seq 100); do [ "$(ask seen Review_Setup)" = yes ] && break; sleep 0.2; done
shot review
check "Review Setup: the panel lies within the screen" fits
check "Review Setup: Dive In can be seen" seen Dive_In
check "Dive In starts the dive" press Dive_In
sleep 2
shot dive
check "the dive's windows lie within the screen" fits

at=$(ask tray)
if [ "$at" != none ]; then
  read -r x y <<<"$at"
  xdotool mousemove "$x" "$y" click 1
  sleep 1
fi
shot popover
check "the popover opens" shown halvanePopover
check "the popover lies within the screen" fits
xdotool key Escape
sleep 0.5
check "the checklist opens" is ok ask checklist
sleep 1
shot checklist
check "the checklist lies within the screen" fits
check "its Add a task… field can be seen" seen "Add_a_task..."
check "the dive ends" is ok ask surface
sleep 2
shot summary
check "the summary lies within the screen" fits
check "its Done can be seen" seen Done
stop_app
echo "$failures failed checks ($size)"
exit $((failures > 0))
