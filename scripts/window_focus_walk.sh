#!/usr/bin/env bash
# Walks, keys first, which window of Halvane holds the keyboard, on a virtual screen with openbox and a tray (the real
# application with a command pipe, tools/window_focus_walk): each step asks the app where the focus is or what reached
# a field.
#   1. Settings › Blocking's site field: Shift+Alt+F opens the quick start panel, types nothing into the field, and
#      the panel takes the typed goal.
#   2. The tray popover open: the shortcut closes it and the panel holds the keyboard; the same with
#      `halvane --quick-start` run from a shell.
#   3. Escape closes the popover and the keyboard goes back to the window that had it: Settings, then another
#      program's window, never the main window.
# Starts no dive, and runs in a PID namespace of its own all the same. Exits non-zero when a check fails.
# Usage: scripts/window_focus_walk.sh   (display :117 unless HALVANE_DISPLAY is set)
set -euo pipefail
# shellcheck source=scripts/virtual_desktop.sh
source "$(dirname "$0")/virtual_desktop.sh"
walk_namespace "$0" "$@"
cd "$(dirname "$0")/.."
desktop_bus "$0" "$@"
build=${HALVANE_BUILD_DIR:-build}
display=${HALVANE_DISPLAY:-:117}
ninja -C "$build" -j3 halvane_window_focus_walk halvane >/dev/null

desktop_folders
# Past the first-run setup; these windows need no account.
mkdir -p "$XDG_CONFIG_HOME/halvane"
cat >"$XDG_CONFIG_HOME/halvane/defaults.json" <<'JSON'
{"format": 1, "values": {"hasCompletedAppSetup": {"type": "bool", "value": true}}}
JSON
desktop_start "$display" --tray
walk_driver "$build/tools/window_focus_walk/halvane_window_focus_walk"

focused() { ask focus | cut -d' ' -f1; }
focus_window() { ask focus | cut -d' ' -f2; }
# is WANTED command...: the command's answer is WANTED within 5 s; says what it was otherwise.
is() {
  local want=$1 got=""
  shift
  for _ in $(seq 50); do
    got=$("$@")
    [ "$got" = "$want" ] && return 0
    sleep 0.1
  done
  echo "     (wanted $want, got $got)"
  return 1
}
# tab_to NAME [KEY]: presses Tab (or KEY) until NAME has the focus, at most 40 times.
tab_to() {
  local key=${2:-Tab}
  for _ in $(seq 40); do
    [ "$(focused)" = "$1" ] && return 0
    xdotool key "$key"
    sleep 0.12
  done
  [ "$(focused)" = "$1" ] || { echo "     (the focus stays on $(focused))"; return 1; }
}
open_popover() {
  local at
  at=$(ask tray)
  [ "$at" != none ] || return 1
  read -r x y <<<"$at"
  xdotool mousemove "$x" "$y" click 1
  is yes ask visible halvanePopover
}
popover_gives_way_to_the_panel() { # what opened the panel
  check "$1: the popover closes" is no ask visible halvanePopover
  check "$1: the panel holds the keyboard" is quickStartPanel focus_window
  check "$1: in its goal field" is goalField focused
  xdotool type --delay 20 "Plan the week"
  check "$1: the typed goal is in the panel" is Plan_the_week ask text
  check "$1: and the popover stayed closed" is no ask visible halvanePopover
  xdotool key Escape
  check "$1: Escape closes the panel" is no ask visible quickStartPanel
}

# The icon comes once the first window is on screen and the keyring has answered.
for _ in $(seq 900); do [ "$(ask tray)" != none ] && break; sleep 0.1; done
check "the tray icon is there" test "$(ask tray)" != none
check "the main window has the keyboard at start" is Halvane focus_window

# 1. The shortcut pressed in one of the app's own fields.
xdotool key ctrl+comma
check "Ctrl+, opens Settings" is Halvane_Settings focus_window
check "Tab reaches the Blocking tab" tab_to Blocking
xdotool key space
check "Tab reaches the site field" tab_to halvane::TextField
xdotool type --delay 20 "news"
check "the site field takes typing" is news ask text
check "the field is marked" test "$(ask mark)" = halvane::TextField
xdotool key shift+alt+f
check "the shortcut opens the panel, which holds the keyboard" is quickStartPanel focus_window
check "the site field got no F" is news ask marked
xdotool type --delay 20 "Deep work"
check "the typed goal is in the panel" is Deep_work ask text
xdotool key Escape
check "Escape closes the panel" is no ask visible quickStartPanel

# 2. The popover open while the panel is asked for.
check "the tray icon opens the popover" open_popover
xdotool key shift+alt+f
popover_gives_way_to_the_panel "the shortcut"
check "the tray icon opens the popover again" open_popover
"$build/src/app/halvane" --quick-start >"$work/quick-start.log" 2>&1 || echo "     (halvane --quick-start: $?)"
popover_gives_way_to_the_panel "halvane --quick-start"

# 3. Escape gives the keyboard back.
xdotool search --name '^Halvane Settings$' windowactivate --sync >/dev/null 2>&1 || true
check "Settings is in front" is Halvane_Settings ask active
check "the popover opens over Settings" open_popover
xdotool key Escape
check "Escape closes the popover" is no ask visible halvanePopover
check "the window manager gives Settings back the keyboard" is Halvane_Settings ask active
check "and its site field has it" is "halvane::TextField Halvane_Settings" ask focus
desktop_spawn xmessage -name otherprogram "Another program"
for _ in $(seq 50); do xdotool search --classname otherprogram >/dev/null 2>&1 && break; sleep 0.1; done
xdotool search --classname otherprogram windowactivate --sync >/dev/null 2>&1 || true
check "another program is in front" is other ask active
check "the popover opens over it" open_popover
xdotool key Escape
check "Escape closes the popover" is no ask visible halvanePopover
check "the other program has the keyboard again, not the main window" is other ask active

say quit
sleep 0.3
echo "$failures failed checks"
exit $((failures > 0))
