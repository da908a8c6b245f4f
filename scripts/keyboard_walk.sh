#!/usr/bin/env bash
# Walks the real application under Xvfb by keyboard alone (xdotool keys) from the setup's steps on: step 2's browser
# guide (a Tab stop that Page Down scrolls, then "Continue without browser blocking", which hands the focus to step
# 3), step 3 chosen with Space and typed into at once, the search's clear button, the rest of the setup; the quick
# start panel's Duration menu (opens on its value, Up moves from there); the custom session form (the picker's rows
# by Tab, arrows and Space, New Group and its Cancel, Tab over the group and site chips in the order drawn, "+" and
# the field); a mode, its anchor, the review (the rows right after the search, Space moves an app, Blocked Sites'
# groups before its field and its chips after), and the running dive's checklist (typed tasks, one ticked, Return
# edits one, one deleted, the export menu's "Copy as Text", Escape). Then the dead ends once found there: Tab in the
# checklist's empty new-task field, "+" and Delete on a task; every Tab stop of Settings' General and Blocking tabs
# shows a ring (pictures compared) in the order drawn; the popover opened from the tray on a dive's summary with the
# keyboard on its Done, and its anchor field left by Tab and typed into again after Shift+Tab. Sign-up and the terms are clicked as the other
# walks do. Each focused control (and the row, text or menu entry it is on) is asked from the app and pictures of the
# rings are saved to build/screenshots/keyboard_walk_*.png. Runs a dive: it runs in a PID namespace of its own, so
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
# tab_to NAME [KEY [TIMES]]: presses Tab (or KEY) until NAME has the focus, at most 40 (or TIMES) times.
tab_to() {
  local key=${2:-Tab}
  for _ in $(seq "${3:-40}"); do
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

# Sign-up and the terms, clicked.
sign_up_new_account
check "the setup after signing up" wait_screen permissions 8
check "accept the terms" click termsCheckbox

# From here on: keys only.
xdotool mousemove 5 795
step3_open() { [ "$(ask point saveAndContinueButton)" != none ] || [ "$(ask point appSearchField)" != none ]; }
check "Tab reaches a setup step" tab_to setupStep
xdotool key space
sleep 0.6
if [ "$(ask point continueWithoutBrowserButton)" != none ]; then
  # Step 2's guide: its texts are a Tab stop, read with the page keys.
  check "Tab reaches the browser guide's texts" tab_to browserGuideText
  read -r top bottom <<<"$(ask scrolled browserGuideText)"
  xdotool key Next
  sleep 0.2
  read -r scrolled _ <<<"$(ask scrolled browserGuideText)"
  echo "     guide texts: scrolled from $top to $scrolled of $bottom"
  shot 00_setup_guide_ring
  if [ "${bottom:-0}" -gt 0 ]; then check "Page Down scrolls the guide's texts" test "$scrolled" -gt "$top"; fi
  check "Tab reaches Continue without browser blocking" tab_to continueWithoutBrowserButton
  xdotool key space
  sleep 0.5
  check "the focus goes on to step 3, not the header" test "$(focused)" = setupStep
  xdotool key space
  sleep 0.4
elif ! step3_open; then
  # Step 2 needed no guide here: step 3 is the next stop.
  check "Tab reaches step 3" tab_to setupStep
  xdotool key space
  sleep 0.4
fi
# Typed at once, while step 3 may still be reading the apps.
xdotool type --delay 20 "toolbox"
for _ in $(seq 50); do [ "$(ask point saveAndContinueButton)" != none ] && break; sleep 0.1; done
sleep 0.5
check "step 3 chosen with Space takes the typing into its search" test "$(ask text appSearchField)" = toolbox
check "the search has the focus" test "$(focused)" = appSearchField
check "Tab reaches the search's clear button" tab_to clearSearchButton
xdotool key space
sleep 0.3
check "the clear button hands the focus back to the search" test "$(focused)" = appSearchField
check "the search is empty" test "$(ask text appSearchField)" = -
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

# The quick start panel's Duration menu opens on its value; the arrows move from there.
xdotool key shift+alt+f
for _ in $(seq 30); do [ "$(focused)" = goalField ] && break; sleep 0.1; done
check "the shortcut opens the quick start panel in its goal field" test "$(focused)" = goalField
check "Tab reaches Duration" tab_to durationMenu
xdotool key space
sleep 0.5
check "the Duration menu opens on 1 hour" test "$(ask menu)" = "1 hour"
xdotool key Up
sleep 0.2
check "Up from 1 hour goes to 45 minutes" test "$(ask menu)" = "45 minutes"
shot 08_duration_menu
xdotool key Escape
sleep 0.3
check "Escape closes the menu and keeps Duration focused" test "$(focused)" = durationMenu
xdotool key Escape
sleep 0.5

# The custom session form.
# tab_path NAME: tab_to that notes each control passed on the way in $visited.
tab_path() {
  visited=""
  for _ in $(seq 60); do
    local now; now=$(focused)
    visited+="$now "
    [ "$now" = "$1" ] && return 0
    xdotool key Tab
    sleep 0.12
  done
  return 1
}
row() { ask row | cut -d' ' -f1; }
check "Tab reaches Custom" tab_to customCard
xdotool key space
check "the custom session form" wait_screen customSession
sleep 0.5
check "the form opens in Session Name" test "$(focused)" = sessionNameField
xdotool type --delay 15 "Keyboard session"
check "Tab reaches Edit of Blocked Apps" tab_to appPickerButton
xdotool key space
sleep 0.4
check "Tab reaches Search apps" tab_to appSearchField
xdotool key Tab
sleep 0.2
check "Tab from the search lands on the picker's first row" test "$(row)" = 0
shot 09_custom_picker_row_ring
xdotool key Down
sleep 0.1
check "Down moves to the second row" test "$(row)" = 1
echo "     picker row: $(ask row)"
xdotool key space
sleep 0.5
check "Space picks the row: a chip for it" test "$(ask point appChip)" != none
check "the keyboard stays on the row" test "$(row)" = 1
xdotool key Up Up
sleep 0.2
check "Up stops at the first row" test "$(row)" = 0
xdotool key Tab
sleep 0.1
check "Tab steps to the next row" test "$(row)" = 1
for _ in $(seq 30); do [ "$(focused)" != appPickerList ] && break; xdotool key Tab; sleep 0.08; done
check "Tab from the last row goes on to New Group" test "$(focused)" = newGroupButton
xdotool key space
sleep 0.4
check "New Group opens in its name field" test "$(focused)" = groupingNameField
check "Tab reaches its Cancel" tab_to cancelGroupingButton
xdotool key space
sleep 0.4
check "Cancel hands the focus back to New Group" test "$(focused)" = newGroupButton
check "Tab goes over the groups and the sites to the field" tab_path domainField
echo "     passed: $visited"
check "the groups come first, then the sites drawn above the field" \
  grep -Eq '^newGroupButton (groupingChip )+(domainChip )+domainField $' <<<"$visited"
xdotool type --delay 15 "example.org"
check "Tab reaches +" tab_to addDomainButton
xdotool key space
sleep 0.4
check "+ hands the focus back to the field" test "$(focused)" = domainField
xdotool type --delay 15 "second.org"
sleep 0.2
check "the next site is typed into the field" test "$(ask text domainField)" = second.org
check "Tab reaches Save after the field" tab_path saveButton
check "nothing but + between the field and Save" grep -Eq '^domainField addDomainButton saveButton $' <<<"$visited"
check "Shift+Tab reaches Back" tab_to customSessionBack shift+Tab 400
xdotool key space
check "Back goes home" wait_screen surface 5
sleep 0.4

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
check "Tab reaches the review's search" tab_to searchField
xdotool key Tab
sleep 0.12
check "the app rows come right after the search" test "$(focused)" = appRow
shot 03_review_row_ring
xdotool key space
sleep 0.5
check "Space moved the app and the next row has the focus" test "$(focused)" = appRow
shot 04_review_after_space
check "Tab reaches Blocked Sites" tab_to blockedSitesHeader
xdotool key space
sleep 0.6
check "Tab goes over Quick Add Groups to the field" tab_path domainField
echo "     passed: $visited"
check "the group chips drawn above the field come first" \
  grep -Eq '^blockedSitesHeader (groupingChip )+domainField $' <<<"$visited"
check "Tab reaches Dive In after the sites" tab_path diveInButton
check "the sites' chips come after the field" grep -Eq '^domainField (domainChip )+diveInButton $' <<<"$visited"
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
xdotool key Return
sleep 0.3
check "Return on the row edits its title" test "$(focused)" = QLineEdit
xdotool key End
xdotool type --delay 20 " again"
xdotool key Return
sleep 0.3
check "Return again keeps the change and the row has the focus back" test "$(focused)" = taskLine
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

# ---- Keyboard dead ends: the checklist's empty field and its rows' buttons, Settings' rings and order, the
# popover's anchor field. ----
# ring_and_order_walk: from the focused control, Tab once round the window. At each step the screen is pictured, and
# the stop just left is compared where it was (focused) and where it is now (not): a stop whose pixels did not change
# shows no ring. Each stop must come after the one before as the window is drawn (further down, or on the same line
# further right), until the walk is back at the first. Sets $visited (the stops' names), $ringless and $misordered.
ring_and_order_walk() {
  local tag=$1 i=0 name x y w h lx ly first px py pw ph pname plx ply pw0 ph0 diff
  visited="" ringless="" misordered=""
  read -r name x y w h lx ly <<<"$(ask focusrect)"
  first="$name $lx $ly"
  import -window root "$work/ring_0.png"
  for i in $(seq 1 60); do
    pname=$name plx=$lx ply=$ly pw0=$w ph0=$h
    visited+="$name "
    xdotool key Tab
    sleep 0.3
    import -window root "$work/ring_$i.png"
    read -r px py pw ph <<<"$(ask lastrect)"
    if [ -n "${ph:-}" ]; then
      convert "$work/ring_$((i - 1)).png" -crop "$((w + 6))x$((h + 6))+$((x - 3))+$((y - 3))" +repage "$work/ring_a.png"
      convert "$work/ring_$i.png" -crop "$((pw + 6))x$((ph + 6))+$((px - 3))+$((py - 3))" +repage "$work/ring_b.png"
      diff=$(compare -metric AE "$work/ring_a.png" "$work/ring_b.png" null: 2>&1 || true)
      [ "${diff%% *}" != 0 ] || ringless+="$pname "
    fi
    read -r name x y w h lx ly <<<"$(ask focusrect)"
    [ "$name $lx $ly" = "$first" ] && break
    # Same line: the two overlap from top to bottom; then further right. Otherwise further down. From the page's last
    # stop Tab goes round to the tab bar at the top.
    if [ "$name" = settingsTab ] && [ "$pname" != settingsTab ]; then
      :
    elif [ "$ly" -lt "$((ply + ph0))" ] && [ "$ply" -lt "$((ly + h))" ]; then
      [ "$lx" -ge "$((plx + pw0 - 1))" ] || misordered+="$name($lx,$ly) "
    else
      [ "$ly" -ge "$ply" ] || misordered+="$name($lx,$ly) "
    fi
  done
  cp "$work/ring_1.png" "$out/keyboard_walk_${tag}.png"
  echo "     $tag: $visited"
  [ -z "$ringless" ] || echo "     $tag: no ring on $ringless"
  [ -z "$misordered" ] || echo "     $tag: out of order: $misordered"
}

checklist_dead_end_checks() {
  check "Tab reaches the checklist button again" tab_to taskListButton
  xdotool key space
  sleep 0.8
  check "the checklist opens in its new-task field" test "$(focused)" = newTaskField
  xdotool key Tab
  sleep 0.3
  check "Tab in the empty new-task field moves on" test "$(focused)" != newTaskField
  echo "     after the empty field: $(focused)"
  check "and adds nothing" test "$(ask checklist)" = "tasks=2 done=1"
  check "Tab comes round to the field" tab_to newTaskField
  xdotool type --delay 20 "Send the draft"
  xdotool key Tab
  sleep 0.3
  check "Tab with a task typed adds it" test "$(ask checklist)" = "tasks=3 done=1"
  check "and keeps the field" test "$(focused)" = newTaskField
  check "Shift+Tab goes up to a task" tab_to taskLine shift+Tab
  check "the task's description names its keys" grep -q '+ adds a subtask, Delete removes the task' <<<"$(ask description)"
  echo "     description: $(ask description)"
  xdotool key plus
  sleep 0.5
  check "+ opens the new-subtask field with the keyboard in it" test "$(focused)" = newSubtaskField
  xdotool type --delay 20 "Attach the figures"
  xdotool key Return
  sleep 0.3
  check "Return adds the subtask and empties the field" test "$(ask text newSubtaskField)" = -
  shot 10_checklist_subtask_field
  xdotool key Escape
  sleep 0.4
  check "Escape gives the keyboard back to the task" test "$(focused)" = taskLine
  shot 11_checklist_row_ring_after_subtask
  xdotool key Delete
  sleep 0.4
  check "Delete removes the task" test "$(ask checklist)" = "tasks=2 done=1"
  xdotool key Escape
  sleep 0.6
  check "Escape closes the checklist" test "$(ask tasks)" = none
}

settings_ring_checks() {
  xdotool key ctrl+comma
  sleep 1
  check "Tab reaches Settings' tabs" tab_to settingsTab
  for _ in $(seq 8); do [ "$(ask accessible)" = General ] && break; xdotool key Tab; sleep 0.12; done
  check "the first tab is General" test "$(ask accessible)" = General
  ring_and_order_walk 12_settings_general
  check "General: every stop shows a ring" test -z "$ringless"
  check "General: Tab follows what is drawn" test -z "$misordered"
  check "General: the tabs, then the page's switches and Reset" \
    grep -Eq '^(settingsTab ){6}(halvane::ToggleSwitch ){2,3}halvane::KitButton $' <<<"$visited"
  for _ in $(seq 8); do [ "$(ask accessible)" = Blocking ] && break; xdotool key Tab; sleep 0.12; done
  xdotool key space
  sleep 0.5
  ring_and_order_walk 13_settings_blocking
  check "Blocking: every stop shows a ring" test -z "$ringless"
  check "Blocking: Tab follows what is drawn" test -z "$misordered"
  check "Blocking: apps, the site field, its chips, then the buttons below" \
    grep -Eq '^(settingsTab ){3}halvane::ToggleSwitch halvane::KitButton (halvane::Chip )*halvane::TextField (halvane::Chip )+(halvane::KitButton )+(settingsTab ){3}$' <<<"$visited"
  xdotool key Escape
  sleep 0.5
}

popover_anchor_checks() {
  say surface
  sleep 2
  local at
  at=$(ask tray)
  if [ "$at" = none ]; then check "the tray icon is there" false; return; fi
  read -r tx ty <<<"$at"
  xdotool mousemove "$tx" "$ty" click 1
  sleep 1
  xdotool mousemove 5 795
  # It opens on the dive's summary with the keyboard on Done (the main window's summary has a Done of its own).
  in_popover() { echo "$(ask accessible) in $(ask anyfocus | cut -d' ' -f2)"; }
  for _ in $(seq 20); do [ "$(in_popover)" = "Done in halvanePopover" ] && break; sleep 0.1; done
  check "the popover opens on the summary with the keyboard on its Done" test "$(in_popover)" = "Done in halvanePopover"
  # The first Space shows the ring of a control the keyboard was handed to, the second presses it.
  xdotool key space
  sleep 0.2
  shot 14_popover_summary_done_ring
  xdotool key space
  sleep 0.6
  for _ in $(seq 30); do [ "$(in_popover)" = "Quick Dip in halvanePopover" ] && break; xdotool key Tab; sleep 0.12; done
  check "Tab reaches the popover's Quick Dip" test "$(in_popover)" = "Quick Dip in halvanePopover"
  xdotool key Return
  sleep 0.6
  check "the dive start opens in the anchor field" test "$(ask anyfocus)" = "anchorField halvanePopover"
  xdotool type --delay 20 "Plan"
  xdotool key Tab
  sleep 0.2
  check "Tab leaves the anchor field" test "$(focused)" != anchorField
  shot 15_popover_after_anchor
  xdotool key shift+Tab
  sleep 0.2
  check "Shift+Tab comes back to it" test "$(focused)" = anchorField
  xdotool key End
  xdotool type --delay 20 " the week"
  sleep 0.2
  check "what is typed lands in it" test "$(ask text anchorField)" = "Plan the week"
  xdotool key Tab
  sleep 0.2
  check "Tab goes once round the popover back to the anchor field" tab_to anchorField Tab 8
  # Tab into a field selects its text, as everywhere: End keeps it.
  xdotool key End
  xdotool type --delay 20 "!"
  sleep 0.2
  check "and typing lands there again" test "$(ask text anchorField)" = "Plan the week!"
  shot 16_popover_anchor_ring
  xdotool key Escape
  sleep 0.4
}


# ---- Quick start panel by keys: the checklist window keeps the keyboard across the panel, the close button first in
# Tab, the found apps as keyboard stops (Down and Tab from the search, Home, End, Space), the search's cross and the
# advanced options' "+" keeping the keyboard in their fields. Runs while the walk's dive is on, then surfaces it.
quick_start_panel_keys() {
  local first last
  # The checklist window has the keyboard; the shortcut's panel comes and goes with Escape.
  check "quick start: Tab reaches the checklist button" tab_to taskListButton
  xdotool key space
  for _ in $(seq 30); do [ "$(focused)" = newTaskField ] && break; sleep 0.1; done
  check "quick start: the checklist has the keyboard" test "$(ask active)" = halvane-task-list
  xdotool key shift+alt+f
  for _ in $(seq 30); do [ "$(focused)" = goalField ] && break; sleep 0.1; done
  check "quick start: the shortcut opens the panel over the checklist" test "$(ask active)" = quickStartPanel
  xdotool key Escape
  for _ in $(seq 30); do [ "$(ask active)" = halvane-task-list ] && break; sleep 0.1; done
  check "quick start: Escape gives the keyboard back to the checklist window" test "$(ask active)" = halvane-task-list
  check "quick start: in its new-task field" test "$(focused)" = newTaskField
  local before tasks done
  before=$(ask checklist)
  tasks=${before#tasks=}; tasks=${tasks%% *}; done=${before##*done=}
  xdotool type --delay 20 "After the panel"
  xdotool key Return
  sleep 0.4
  check "quick start: what is typed next lands in the checklist whole" \
    test "$(ask checklist)" = "tasks=$((tasks + 1)) done=$done"
  shot 17_checklist_after_panel
  xdotool key Escape
  sleep 0.5
  say surface
  check "quick start: the dive surfaced" wait_screen summary 8

  # The close button, drawn first, comes first.
  xdotool key shift+alt+f
  for _ in $(seq 30); do [ "$(focused)" = goalField ] && break; sleep 0.1; done
  check "quick start: the panel opens in its goal field" test "$(focused)" = goalField
  xdotool key shift+Tab
  sleep 0.15
  check "quick start: Shift+Tab from the goal reaches the close button" test "$(focused)" = dismissButton
  shot 18_quick_start_close_ring
  xdotool key Tab
  sleep 0.15
  check "quick start: Tab from the close button goes to the goal" test "$(focused)" = goalField
  xdotool type --delay 15 "Keys only"
  # Duration, then the two mode buttons: AI Focus, Manual.
  check "quick start: Tab reaches Duration" tab_to durationMenu
  xdotool key Tab Tab space
  sleep 0.4

  # The found apps.
  check "quick start: Tab reaches the app search" tab_to appSearch
  xdotool type --delay 30 "Sla"
  sleep 0.5
  xdotool key Down
  sleep 0.2
  check "quick start: Down from the search lands on Slack" test "$(ask row)" = "0 open Slack"
  shot 19_quick_start_found_app_ring
  xdotool key space
  sleep 0.3
  check "quick start: Space picks it and the keyboard stays on it" test "$(ask row)" = "0 picked Slack"
  xdotool key Up
  sleep 0.15
  check "quick start: Up from the first row goes back to the search" test "$(focused)" = appSearch
  xdotool key Tab
  sleep 0.15
  check "quick start: Tab from the search reaches its cross" test "$(focused)" = clearSearch
  xdotool key Tab
  sleep 0.15
  check "quick start: then the found app" test "$(focused)" = appSearchRow
  xdotool key shift+Tab shift+Tab
  sleep 0.2
  check "quick start: back in the search" test "$(focused)" = appSearch
  xdotool key BackSpace BackSpace BackSpace
  xdotool type --delay 30 "o"
  sleep 0.5
  xdotool key Down End
  sleep 0.3
  last=$(row)
  xdotool key KP_Home
  sleep 0.2
  first=$(row)
  echo "     found apps: End on row $last, Home on row $first ($(ask row))"
  check "quick start: End goes to the last found app" test "${last:-0}" -gt 0
  check "quick start: Home (keypad) goes to the first" test "$first" = 0
  xdotool key End
  sleep 0.3
  shot 20_quick_start_last_found_app_ring
  check "quick start: Tab leaves the last found app for what follows" tab_to advancedToggle

  # The search's cross, and "+".
  check "quick start: Tab goes round to the search's cross" tab_to clearSearch
  xdotool key space
  sleep 0.3
  check "quick start: the cross gives the keyboard back to the search" test "$(focused)" = appSearch
  check "quick start: the search is empty" test "$(ask text appSearch)" = -
  check "quick start: Tab reaches Advanced" tab_to advancedToggle
  xdotool key space
  sleep 0.6
  check "quick start: Tab reaches the domain field" tab_to domainField
  xdotool type --delay 15 "chess.com"
  xdotool key Tab
  sleep 0.15
  check "quick start: Tab reaches +" test "$(focused)" = addDomain
  xdotool key space
  sleep 0.3
  check "quick start: + keeps the keyboard in the field" test "$(focused)" = domainField
  xdotool type --delay 15 "go.com"
  sleep 0.2
  check "quick start: the next domain is typed into the field" test "$(ask text domainField)" = go.com
  shot 21_quick_start_plus_keeps_field
  xdotool key Escape
  sleep 0.5
}

# The checklist and Settings while the walk's dive runs, the popover (which surfaces it), then the quick start panel
# over a new dive (it surfaces that one too).
checklist_dead_end_checks
settings_ring_checks
popover_anchor_checks
say dive "Keys on the quick start panel"
check "a new dive for the quick start panel's checks" wait_screen activeDive 8
quick_start_panel_keys
# ---- end of the keyboard dead-end checks ----

say quit
sleep 0.3
echo "$failures failed checks"
exit $((failures > 0))
