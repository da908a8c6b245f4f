#!/usr/bin/env bash
# Walks the quick start panel of the real application under Xvfb and saves a picture of each state into the gallery
# folder: the hotkey opens the panel (above others, on every desktop), a typed goal and "Manual" start a dive that
# closes the panel; then, signed in against the local backend, the hotkey opens a fresh panel whose analysis leads
# through the embedded approval (a moved app, back, again) into an analysed dive; last a saved custom session is
# started from its card. Every panel height is recorded in
# build/screenshots/quick_start_walk_heights.txt. Exits non-zero when a check fails.
# Usage: scripts/quick_start_walk.sh [--compositor]   (display :112 unless HALVANE_DISPLAY is set)
set -euo pipefail
# shellcheck source=scripts/virtual_desktop.sh
source "$(dirname "$0")/virtual_desktop.sh"
walk_namespace "$0" "$@"
cd "$(dirname "$0")/.."
build=${HALVANE_BUILD_DIR:-build}
display=${HALVANE_DISPLAY:-:112}
out=$(realpath -m "$build/screenshots")
compositor=0
[ "${1:-}" = "--compositor" ] && compositor=1
ninja -C "$build" -j3 halvane_quick_start_walk halvane-local-backend >/dev/null
mkdir -p "$out"

desktop_folders
export XDG_DATA_DIRS=$work/system
mkdir -p "$XDG_CONFIG_HOME/halvane" "$XDG_DATA_HOME/applications" "$XDG_DATA_DIRS"

# A desktop with a few applications the analysis can sort.
entry() { # entry id name categories
  printf '[Desktop Entry]\nType=Application\nName=%s\nExec=/usr/bin/%s\nCategories=%s\n' "$2" "$1" "$3" \
    >"$XDG_DATA_HOME/applications/$1.desktop"
}
entry org.mozilla.firefox Firefox "Network;WebBrowser;"
entry code "Visual Studio Code" "Development;IDE;"
entry org.gnome.TextEditor "Text Editor" "Utility;TextEditor;"
entry org.gnome.Terminal Terminal "System;TerminalEmulator;"
entry slack Slack "Network;Chat;"
entry discord Discord "Network;Chat;"
entry spotify Spotify "Audio;Music;"
entry org.gnome.Nautilus Files "System;FileManager;"
entry org.gnome.Settings Settings "Settings;"
entry org.libreoffice.LibreOffice.writer "LibreOffice Writer" "Office;WordProcessor;"

suffix=""
((compositor)) && suffix="_compositor"
heights="$out/quick_start_walk_heights$suffix.txt"
: >"$heights"
shot() { import -window root "$out/quick_start_walk_$1$suffix.png"; echo "     picture $out/quick_start_walk_$1$suffix.png"; }

if ((compositor)); then desktop_start "$display" --compositor; else desktop_start "$display"; fi

backend_log=$work/backend.log
local_backend_start "$XDG_CONFIG_HOME/halvane/config.json" "$backend_log"
pids+=("$backend_pid")
backend=$backend_pid

walk_driver "$build/tools/quick_start_walk/halvane_quick_start_walk"
click() { # click WHAT [N]
  local x y
  read -r x y <<<"$(ask point "$@")"
  if [ "$x" = none ]; then echo "     (no $* to click)"; failures=$((failures + 1)); return; fi
  xdotool mousemove "$x" "$y" click 1
  sleep 0.4
}
record() { # record "what": the panel's state and height now
  local s; s=$(ask state)
  echo "     $s"
  echo "$1: $(grep -o 'height=[0-9]*' <<<"$s" | cut -d= -f2)  ($s)" >>"$heights"
}
wait_for() { # wait_for PATTERN [tries]: polls the state until it matches
  for _ in $(seq "${2:-60}"); do ask state | grep -q "$1" && return 0; sleep 0.25; done
  return 1
}
panel_window() { xdotool search --name '^Quick Focus$' 2>/dev/null | head -n 1; }
sleep 3 # the application starts; its main window comes up

# 1. The hotkey opens the panel.
xdotool key shift+alt+f
sleep 1
check "the hotkey opens the panel" wait_for 'panel=open' 20
panel=$(panel_window)
check "the panel window exists" test -n "$panel"
panel_state=$(xprop -id "$panel" _NET_WM_STATE _NET_WM_DESKTOP)
check "the panel is above other windows" grep -q _NET_WM_STATE_ABOVE <<<"$panel_state"
check "the panel is on every desktop" grep -q "_NET_WM_DESKTOP(CARDINAL) = 4294967295" <<<"$panel_state"
echo "     $(xdotool getwindowgeometry "$panel" | tr '\n' ' ')"
record "opened (AI mode, nothing typed)"
check "the panel opens 400 high" grep -q '^opened (AI mode, nothing typed): 400 ' "$heights"
shot 1_opened

# 2. A goal is typed into the focused field.
xdotool type --delay 25 "Write the harbour survey report"
sleep 0.3
record "goal typed"
shot 2_goal_typed

# 3. Manual mode, then the advanced options (the laid-out form passes the cap: the window stops at 600).
click manual
record "manual"
check "manual mode is taller than the AI form, at most 600" grep -qE '^manual: (4[0-9][0-9]|5[0-9][0-9]|600) ' "$heights"
shot 3_manual
click advanced
sleep 0.4
record "manual with advanced options"
check "the advanced options stop at 600" grep -q '^manual with advanced options: 600 ' "$heights"
shot 4_manual_advanced
read -r x y <<<"$(ask point goal)"
xdotool mousemove "$x" $((y + 200)) click 5 click 5 click 5 click 5 click 5 click 5 click 5 click 5
sleep 0.4
shot 5_manual_advanced_scrolled
click dive
sleep 0.5
state=$(ask state)
echo "     $state"
check "the manual dive started" grep -q 'session=Quick_Focus' <<<"$state"
check "its anchor is the goal" grep -q 'anchor=Write the harbour survey report' <<<"$state"
check "the panel closed" grep -q 'panel=closed' <<<"$state"
sleep 1.2
shot 6_manual_dive_running

# 4. The dive ends; an account signs in against the local backend.
say surface
sleep 2
check "the dive ended" wait_for 'session=none' 20
check "signed in against the local backend" grep -q 'auth=yes' <<<"$(ask signup walker@example.org harbour-walk-1)"
for _ in $(seq 40); do tail -n 1 "$work/answers" | grep -q 'auth=' && break; sleep 0.25; done
check "signed in (answer)" grep -q 'auth=yes' "$work/answers"

# 5. A fresh panel: the analysis path.
xdotool key shift+alt+f
sleep 1
check "the hotkey opens a fresh panel" wait_for 'panel=open.*mode=ai' 20
record "reopened (fresh, AI mode)"
xdotool type --delay 25 "Fix the login bug in the web app"
sleep 0.2
kill -STOP "$backend" # the backend holds its answer while the analysing state is looked at
xdotool key Return
sleep 0.6
record "analysing"
check "Return starts the analysis" grep -q 'analyzing=1' <<<"$(ask state)"
shot 7_analyzing
xdotool key Return # a second Return while it runs: nothing
sleep 0.3
kill -CONT "$backend"
check "the approval shows after the analysis" wait_for 'approval=1' 60
check "one analysis for two presses of Return" test "$(grep -c 'AI Analysis complete' "$work/log")" = 1
sleep 0.5
record "approval"
check "the approval is as tall as its content, under 560" grep -qE '^approval: (4[0-9][0-9]|5[0-5][0-9]) ' "$heights"
shot 8_approval
click allowed-row 0
sleep 0.3
shot 9_approval_app_moved
xdotool key Return # Return on the approval: nothing
sleep 0.5
check "Return on the approval starts nothing" grep -q 'approval=1 analyzing=0' <<<"$(ask state)"
click approval-back
record "back on the form"
check "back on the form" grep -q 'approval=0' <<<"$(ask state)"
shot 10_back_on_form
click dive
check "the approval shows again" wait_for 'approval=1' 60
record "approval again"
click approval-dive
sleep 0.5
state=$(ask state)
echo "     $state"
check "the analysed dive started" grep -q 'session=AI_Focus' <<<"$state"
check "the analysed dive's anchor is the goal" grep -q 'anchor=Fix the login bug in the web app' <<<"$state"
check "the panel closed after the approval" grep -q 'panel=closed' <<<"$state"
sleep 1.2
shot 11_analysed_dive_running

# 6. Escape closes a panel; the hotkey toggles it.
xdotool key shift+alt+f
check "the hotkey opens the panel during a dive" wait_for 'panel=open' 20
shot 12_open_during_dive
xdotool key Escape
sleep 0.5
check "Escape closes it" grep -q 'panel=closed' <<<"$(ask state)"
xdotool key shift+alt+f
check "opened again" wait_for 'panel=open' 20
xdotool key shift+alt+f
sleep 0.5
check "the hotkey closes it" grep -q 'panel=closed' <<<"$(ask state)"

# 7. A saved session: the panel lists it above the goal; one click starts it as stored, named after itself.
say surface
check "the analysed dive ended" wait_for 'session=none' 20
check "a custom session is saved" grep -q 'saved=yes' <<<"$(ask save 45 Thesis chapter)"
xdotool key shift+alt+f
check "the hotkey opens a panel with the saved session" wait_for 'panel=open' 20
sleep 0.5
record "saved session listed"
check "one saved session makes the AI form taller" grep -qE '^saved session listed: (4[0-9][1-9]|4[1-9][0-9]|5[0-9][0-9]) ' "$heights"
shot 13_saved_session
xdotool type --delay 25 "Ignored goal"
click saved-card 0
sleep 0.5
state=$(ask state)
echo "     $state"
check "the saved session started" grep -q 'session=Thesis_chapter' <<<"$state"
check "its anchor is its name, not the goal" grep -q 'anchor=Thesis chapter$' <<<"$state"
check "it blocks its own two apps and three sites" grep -q 'blocked=2 domains=3 ' <<<"$state"
check "the panel closed after the saved session" grep -q 'panel=closed' <<<"$state"

say quit
echo "heights:"
sed 's/^/     /' "$heights"
if ((failures)); then
  echo "$failures check(s) failed; application log:"
  tail -n 40 "$work/log"
  exit 1
fi
echo "all checks passed"
