#!/usr/bin/env bash
# Walks the real application under Xvfb by keyboard alone (xdotool keys) from the first-run setup's step 3 on:
# the "Always Allowed Apps" step (Tab to the search, type, Space on a result, Space on "Continue"), the rest of the
# setup, a mode and its anchor, the review (Space moves an app to Blocked, "Dive In"), and the running dive's
# checklist (typed tasks, one ticked, one deleted, the export menu's "Copy as Text", Escape). Sign-up and the first
# two setup steps are clicked as the other walks do. Each focused control is asked from the app and a picture of the
# rings is saved to build/screenshots/keyboard_walk_*.png. Runs a dive: it runs in a PID namespace of its own, so
# the dive's app blocking sees only the walk's own processes. Exits non-zero when a check fails.
# Usage: scripts/keyboard_walk.sh   (display :114 unless HALVANE_DISPLAY is set)
set -euo pipefail
# shellcheck source=scripts/virtual_desktop.sh
source "$(dirname "$0")/virtual_desktop.sh"
walk_namespace "$0" "$@"
cd "$(dirname "$0")/.."
desktop_bus "$0" "$@"
build=${HALVANE_BUILD_DIR:-build}
display=${HALVANE_DISPLAY:-:114}
out=$(realpath -m "$build/screenshots")
ninja -C "$build" -j3 halvane_main_window_walk halvane-local-backend >/dev/null
mkdir -p "$out"

desktop_folders
shot() { import -window root "$out/keyboard_walk_$1.png"; echo "     picture $out/keyboard_walk_$1.png"; }
# Installed applications: a few the search finds, and ones a review can move.
apps=$XDG_DATA_HOME/applications
mkdir -p "$apps"
for i in 1 2 3; do
  printf '[Desktop Entry]\nType=Application\nName=Toolbox Utility %s\nExec=true\n' "$i" >"$apps/org.example.Tool$i.desktop"
done
for name in Slack Spotify; do
  printf '[Desktop Entry]\nType=Application\nName=%s\nExec=true\n' "$name" >"$apps/${name,,}.desktop"
done

desktop_start "$display" --tray
config="$XDG_CONFIG_HOME/halvane/config.json"
local_backend_start "$config" "$work/backend.log"
pids+=("$backend_pid")
walk_driver "$build/tools/main_window_walk/halvane_main_window_walk"
sleep 2

focused() { ask anyfocus | cut -d' ' -f1; }
# tab_to NAME [KEY]: presses Tab (or KEY) until NAME has the focus, at most 40 times.
tab_to() {
  local key=${2:-Tab}
  for _ in $(seq 40); do
    [ "$(focused)" = "$1" ] && return 0
    xdotool key "$key"
    sleep 0.12
  done
  [ "$(focused)" = "$1" ]
}
stored() {
  python3 -c 'import json,sys; d=json.load(open(sys.argv[1])).get("values", {}); v=d.get(sys.argv[2]); print(json.dumps(v.get("value", v) if isinstance(v, dict) else v, sort_keys=True))' \
    "$XDG_CONFIG_HOME/halvane/defaults.json" "$1" 2>/dev/null || echo missing
}

# Sign-up and setup steps 1 and 2, clicked.
sign_up_new_account
check "the setup after signing up" wait_screen permissions 8
check "accept the terms" click termsCheckbox
check "step 2" click setupStep 1
sleep 0.3
if [ "$(ask point continueWithoutBrowserButton)" != none ]; then
  check "go on without browser blocking" click continueWithoutBrowserButton
fi
check "step 3: Always Allowed Apps" click setupStep 2
for _ in $(seq 50); do [ "$(ask point saveAndContinueButton)" != none ] && break; sleep 0.1; done
sleep 0.5

# From here on: keys only.
xdotool mousemove 5 795
check "Tab reaches the search field" tab_to appSearchField
xdotool type --delay 20 "toolbox"
sleep 0.4
check "Tab goes on to the first result" tab_to loginItemRow
shot 01_step3_result_ring
xdotool key space
sleep 0.4
check "Tab reaches Continue" tab_to saveAndContinueButton
shot 02_step3_continue_ring
xdotool key space
for _ in $(seq 30); do [ "$(ask point brownNoiseToggle)" != none ] && break; sleep 0.1; done
check "Space on Continue moves on to the brown-noise step" test "$(ask point brownNoiseToggle)" != none
# Settings reach the file off the main thread within half a second.
allowed_tool() { for _ in $(seq 30); do grep -q 'org.example.Tool1' <<<"$(stored alwaysAllowedBundleIDs)" && return 0; sleep 0.1; done; return 1; }
check "the result ticked by Space is always allowed" allowed_tool
echo "     always allowed: $(stored alwaysAllowedBundleIDs)"
check "Tab reaches Complete Setup" tab_to completeSetupButton
xdotool key space
for _ in $(seq 30); do [ "$(ask point letsDiveInButton)" != none ] && break; sleep 0.1; done
check "Tab reaches Let's Dive In" tab_to letsDiveInButton
xdotool key space
check "home after the setup" wait_screen surface 5

# A mode, its anchor, the review.
check "Tab reaches a mode" tab_to modeCard
xdotool key Return
check "its dive start" wait_screen diveStart
sleep 0.3
xdotool type --delay 15 "Write the report"
check "Tab reaches Review Setup" tab_to reviewSetupButton
xdotool key space
check "the review after the analysis" wait_screen approval 10
sleep 0.4
check "Tab reaches an app row" tab_to appRow
shot 03_review_row_ring
xdotool key space
sleep 0.5
check "Space moved the app and the next row has the focus" test "$(focused)" = appRow
shot 04_review_after_space
check "Tab reaches Dive In" tab_to diveInButton
shot 05_review_dive_in_ring
xdotool key space
check "the dive runs" wait_screen activeDive 5
sleep 1

# The checklist.
check "Tab reaches the checklist button" tab_to taskListButton
xdotool key space
sleep 0.8
check "the checklist opens with the new-task field focused" test "$(focused)" = newTaskField
xdotool type --delay 20 "Draft the outline"
xdotool key Return
xdotool type --delay 20 "Collect the figures"
xdotool key Return
xdotool type --delay 20 "Check the totals"
xdotool key Return
sleep 0.3
check "three tasks typed" test "$(ask checklist)" = "tasks=3 done=0"
check "Shift+Tab goes up to the last task" tab_to taskLine shift+Tab
xdotool key space
sleep 0.3
check "Space ticks it" test "$(ask checklist)" = "tasks=3 done=1"
shot 06_checklist_row_ring
xdotool key shift+Tab Delete
sleep 0.3
check "Delete removes the one above" test "$(ask checklist)" = "tasks=2 done=1"
check "the focus stays on a task" test "$(focused)" = taskLine
check "Shift+Tab reaches Export" tab_to exportButton shift+Tab
xdotool key Return
sleep 0.5
shot 07_checklist_export_menu
xdotool key Up Return
sleep 0.4
clip=$(xclip -o -selection clipboard 2>/dev/null || true)
printf '     clipboard: %q\n' "$clip"
check "Copy as Text from the keyboard" grep -q "Draft the outline" <<<"$clip"
xdotool key Escape
sleep 0.6
check "Escape closes the checklist" test "$(ask tasks)" = none

say quit
sleep 0.3
echo "$failures failed checks"
exit $((failures > 0))
