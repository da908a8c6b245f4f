#!/usr/bin/env bash
# Walks the settings window under a virtual screen as a user would: opens it from the tray menu, saves a picture of
# every tab, flips each switch and checks that defaults.json changed at once, records a new shortcut and opens the
# quick start panel with it, and turns launch at login on and off (the entry must pass desktop-file-validate).
# Usage: scripts/settings_xvfb.sh   (display :104 unless HALVANE_DISPLAY is set; pictures go to
# build/screenshots/settings_xvfb_*.png)
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/virtual_desktop.sh
build=${HALVANE_BUILD_DIR:-build}
shots=$(realpath -m "$build/screenshots")
mkdir -p "$shots"
ninja -C "$build" -j3 halvane >/dev/null
desktop_folders
defaults="$XDG_CONFIG_HOME/halvane/defaults.json"
entry="$XDG_CONFIG_HOME/autostart/halvane.desktop"
log="$work/app.log"
fail() { echo "FAIL: $*" >&2; echo "--- app log ---" >&2; tail -n 30 "$log" >&2; exit 1; }
ok() { echo "ok: $*"; }

desktop_start "${HALVANE_DISPLAY:-:104}" --tray
"$build/src/app/halvane" >"$log" 2>&1 & pids+=($!)
sleep 3

# A value of defaults.json, as JSON text ("absent" when the key is missing).
value() { python3 -c 'import json,sys
try: d=json.load(open(sys.argv[1])).get("values", {})
except FileNotFoundError: d={}
print(json.dumps(d.get(sys.argv[2], {}).get("value", "absent"), ensure_ascii=False))' "$defaults" "$1"; }
# Waits up to a second for a key to hold a value.
expect() {
  for _ in $(seq 10); do [ "$(value "$1")" = "$2" ] && return 0; sleep 0.1; done
  fail "$1 is $(value "$1"), expected $2"
}

# The tray icon: the small window of the program near the top right.
icon=""
for w in $(xdotool search --classname halvane 2>/dev/null || true); do
  geometry=$(xdotool getwindowgeometry --shell "$w" 2>/dev/null) || continue
  eval "$geometry"
  if [ "$WIDTH" -le 40 ] && [ "$HEIGHT" -le 40 ] && [ "$X" -gt 1000 ] && [ "$Y" -lt 40 ]; then icon=$w; break; fi
done
[ -n "$icon" ] || fail "no tray icon"
eval "$(xdotool getwindowgeometry --shell "$icon" 2>/dev/null)"
xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) click 3
sleep 0.7
import -window root "$shots/settings_xvfb_tray_menu.png"
xdotool key Down Down Return   # "Open Halvane", then "Settings…"
win=$(xdotool search --sync --onlyvisible --name '^Halvane Settings$' | head -n 1)
[ -n "$win" ] || fail "the settings window did not open"
ok "settings opened from the tray menu"
sleep 0.7

click() { xdotool mousemove --window "$win" "$1" "$2" click 1; sleep 0.4; }
tab() { click $((65 + 74 * $1)) 28; }
picture() { import -window "$win" "$shots/settings_xvfb_$1.png"; }
names=(general hotkeys audio blocking account about)
for i in 0 1 2 3 4 5; do tab "$i"; picture "${names[$i]}"; done
ok "a picture of every tab"

# Each switch flips its setting at once; a second click flips it back.
flip() { # tab x y key on off
  tab "$1"
  local before; before=$(value "$4")
  click "$2" "$3"
  local now; now=$(value "$4")
  for _ in $(seq 10); do [ "$now" != "$before" ] && break; sleep 0.1; now=$(value "$4"); done
  [ "$now" != "$before" ] || fail "$4 did not change ($before)"
  ok "$4: $before -> $now"
}
flip 0 453 91 launchAtLogin
[ -f "$entry" ] || fail "no login entry after switching launch at login on"
desktop-file-validate "$entry" || fail "the login entry does not validate"
grep -q "^Exec=\"$(realpath "$build/src/app/halvane")\"$" "$entry" || fail "the login entry starts something else"
ok "login entry written and valid"
flip 0 453 91 launchAtLogin
[ ! -e "$entry" ] || fail "the login entry is still there"
ok "login entry removed"
flip 0 453 130 showInDock
expect showInDock false
flip 0 453 130 showInDock
flip 0 453 197 showLoadingAnimation
flip 1 439 242 hotKeyUseAIByDefault
flip 1 439 242 hotKeyUseAIByDefault
flip 1 439 281 hotKeyAutoDiveAfterAI
flip 1 439 113 hotKeyEnabled
expect hotKeyEnabled false
flip 1 439 113 hotKeyEnabled
flip 2 453 91 audioEnabled
picture audio_off
flip 2 453 91 audioEnabled
flip 3 439 142 alwaysAllowMicrosoftOffice

# The picker sheet over the window: it lists what is installed, and "Add" stores the app at once.
tab 3
click 84 218
sheet=$(xdotool search --sync --onlyvisible --name '^Add Always-Allowed App$' | head -n 1)
[ -n "$sheet" ] || fail "the picker did not open"
sleep 0.5
import -window root "$shots/settings_xvfb_picker.png"
xdotool mousemove --window "$sheet" 362 115 click 1   # "Add" on the first row
sleep 0.4
[ "$(value alwaysAllowedApps)" != '"absent"' ] || fail "the picker stored nothing"
ok "picker added $(value alwaysAllowedApps)"
xdotool key Escape
sleep 0.4
picture blocking_after_picker

# A new shortcut, recorded in the field, then pressed anywhere: the quick start panel opens.
tab 1
click 242 178
picture hotkeys_recording
xdotool key ctrl+alt+j
sleep 0.5
expect hotKeyModifier1 '"⌃ Control"'
expect hotKeyModifier2 '"⌥ Option"'
expect hotKeyKey '"J"'
picture hotkeys_recorded
ok "recorded Ctrl+Alt+J"
# Pressed anywhere: the settings window out of the way first.
xdotool windowminimize "$win"
sleep 0.5
xdotool key ctrl+alt+j
sleep 1
grep -q '🔥 Hotkey detected: Ctrl+Alt+J' "$log" || fail "the new shortcut was not recognised"
panel=""
for w in $(xdotool search --onlyvisible --classname halvane 2>/dev/null || true); do
  geometry=$(xdotool getwindowgeometry --shell "$w" 2>/dev/null) || continue
  eval "$geometry"
  [ "$WIDTH" -eq 420 ] && panel=$w
done
[ -n "$panel" ] || fail "the quick start panel did not open"
import -window root "$shots/settings_xvfb_quick_start_by_new_shortcut.png"
ok "the new shortcut opens the quick start panel"
xdotool key shift+alt+f   # the old shortcut no longer fires
sleep 0.5
if grep -q 'Hotkey detected: Shift+Alt+F' "$log"; then fail "the old shortcut still fires"; fi
ok "the old shortcut is free again"
echo "all settings checks passed; pictures in $shots/settings_xvfb_*.png"
