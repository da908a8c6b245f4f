#!/usr/bin/env bash
# Walks the in-dive windows of the real application under Xvfb and saves a picture of each step:
# a dive starts, the timer slides into the lower right corner about a second later, stays on top and on every
# desktop (checked with xprop), the checklist opens beside the timer ready for typing, takes typed tasks and
# subtasks, closes with Escape keeping a half-typed task, saves its export in the desktop's documents folder and
# shows it only when asked, and after surfacing the open checklist shows the dive's archived tab; a task typed
# before the next dive stays that dive's checklist. Exits non-zero when a check fails.
# Usage: scripts/in_dive_walk.sh [--compositor]   (display :103 unless HALVANE_DISPLAY is set)
set -euo pipefail
# shellcheck source=scripts/virtual_desktop.sh
source "$(dirname "$0")/virtual_desktop.sh"
walk_namespace "$0" "$@"
cd "$(dirname "$0")/.."
build=${HALVANE_BUILD_DIR:-build}
display=${HALVANE_DISPLAY:-:103}
out=$(realpath -m "$build/screenshots")
compositor=0
[ "${1:-}" = "--compositor" ] && compositor=1
ninja -C "$build" -j3 halvane_in_dive_walk >/dev/null
mkdir -p "$out"

# The desktop names its own documents folder (not ~/Documents, which must not appear).
desktop_folders Papiers
printf 'XDG_DESKTOP_DIR="$HOME/Desktop"\nXDG_DOCUMENTS_DIR="$HOME/Papiers"\n' >"$XDG_CONFIG_HOME/user-dirs.dirs"
# No file manager answers on this desktop's bus, so a saved export's folder is opened through the default
# application for folders: a stand-in that notes what it was asked to show (a real browser would take the focus).
mkdir -p "$work/bin" "$XDG_DATA_HOME/applications"
printf '#!/bin/sh\nprintf "%%s\\n" "$@" >>"%s/folders-shown"\n' "$work" >"$work/bin/show-folder"
chmod +x "$work/bin/show-folder"
printf '[Desktop Entry]\nType=Application\nName=Folder stand-in\nExec=%s %%u\nMimeType=inode/directory;\n' \
  "$work/bin/show-folder" >"$XDG_DATA_HOME/applications/walk-folder.desktop"
printf '[Default Applications]\ninode/directory=walk-folder.desktop\n' >"$XDG_CONFIG_HOME/mimeapps.list"
suffix=""
((compositor)) && suffix="_compositor"
shot() { import -window root "$out/in_dive_walk_$1$suffix.png"; echo "     picture $out/in_dive_walk_$1$suffix.png"; }

if ((compositor)); then desktop_start "$display" --compositor; else desktop_start "$display"; fi
walk_driver "$build/tools/in_dive_walk/halvane_in_dive_walk"
window_of() { xdotool search --name "$1" 2>/dev/null | head -n 1; }
state_of() { xprop -id "$1" _NET_WM_STATE _NET_WM_DESKTOP; }
sleep 2 # the application starts; its main window comes up

# 1. A dive starts; the timer comes about a second later.
say "dive Write the quarterly report"
sleep 0.5
check "no timer before the dive is submerged" test -z "$(window_of 'Halvane Timer')"
sleep 0.75
shot 0_timer_sliding_in
sleep 0.65
timer=$(window_of 'Halvane Timer')
check "timer window exists after submerging" test -n "$timer"
shot 1_timer
geometry=$(xdotool getwindowgeometry "$timer")
echo "     $geometry" | tr '\n' ' '; echo
check "timer stands at the lower right (1140,590 120x190)" grep -q "Position: 1140,590" <<<"$geometry"
check "timer is 120x190" grep -q "Geometry: 120x190" <<<"$geometry"
timer_state=$(state_of "$timer")
echo "     $timer_state" | tr '\n' ' '; echo
check "timer is above others" grep -q "_NET_WM_STATE_ABOVE" <<<"$timer_state"
# Sticky: openbox has no _NET_WM_STATE_STICKY; a window on desktop 0xFFFFFFFF is on every desktop.
check "timer is sticky (on all desktops)" grep -q "_NET_WM_DESKTOP(CARDINAL) = 4294967295" <<<"$timer_state"
check "timer stays out of the taskbar and pager" \
  bash -c "grep -q _NET_WM_STATE_SKIP_TASKBAR <<<'$timer_state' && grep -q _NET_WM_STATE_SKIP_PAGER <<<'$timer_state'"
# The bubbles rise above the mouthpiece: frames the X server shows by itself, each at its time.
bubbles=""
for _ in 1 2 3 4 5 6 7 8; do
  bubbles+="$(import -window "$timer" -crop 50x50+65+10 +repage rgb:- | md5sum | cut -c1-8) "
  sleep 0.13
done
echo "     bubbles: $bubbles"
check "the bubbles move (at least 4 different pictures in a second)" \
  test "$(tr ' ' '\n' <<<"$bubbles" | sed '/^$/d' | sort -u | wc -l)" -ge 4

# 2. Another desktop: the timer is still there and on top.
xdotool set_desktop 1
sleep 0.6
shot 2_other_desktop
check "timer still mapped on desktop 2" bash -c "xwininfo -id $timer | grep -q 'IsViewable'"
check "timer still above and on all desktops" \
  bash -c "xprop -id $timer _NET_WM_STATE | grep -q ABOVE && xprop -id $timer _NET_WM_DESKTOP | grep -q 4294967295"
xdotool set_desktop 0
sleep 0.4

# 3. The checklist opens beside the timer, ready for typing: the first keys go into "Add a task...".
say "tasks"
sleep 0.8
tasks=$(window_of 'Halvane Tasks')
check "checklist window exists" test -n "$tasks"
tasks_state=$(state_of "$tasks")
check "checklist is above others, on all desktops, off the taskbar" \
  bash -c "grep -q ABOVE <<<'$tasks_state' && grep -q 4294967295 <<<'$tasks_state' && grep -q SKIP_TASKBAR <<<'$tasks_state'"
frame=$(ask frame)
echo "     checklist frame: $frame"
check "checklist stands left of the timer, bottoms aligned (808 330 320 450)" test "$frame" = "808 330 320 450"
check "the new-task field has the keyboard focus" test "$(ask focus)" = field
xdotool type --delay 20 "Draft the outline"
xdotool key Return
xdotool type --delay 20 "Collect the figures"
xdotool key Tab
sleep 0.3
read -r x y <<<"$(ask point add-subtask 1)"
xdotool mousemove "$x" "$y" click 1
sleep 0.3
read -r x y <<<"$(ask point subtask-field 1)"
xdotool mousemove "$x" "$y" click 1
sleep 0.2
xdotool type --delay 20 "North region"
xdotool key Return
xdotool type --delay 20 "South region"
xdotool key Return
sleep 0.4
shot 3_checklist
counted=$(ask count)
echo "     $counted"
check "two tasks and two subtasks were typed in" test "$counted" = "tasks=2 subtasks=2 archived=0"
# Escape closes the list; a task half typed is there when it opens again.
read -r x y <<<"$(ask point field)"
xdotool mousemove "$x" "$y" click 1
sleep 0.2
xdotool type --delay 20 "Check the"
xdotool key Escape
sleep 0.6
check "Escape closes the checklist" test -z "$(window_of 'Halvane Tasks')"
say "tasks"
sleep 0.8
check "the checklist opens again with the field focused" test "$(ask focus)" = field
xdotool type --delay 20 " totals"
xdotool key Return
sleep 0.3
counted=$(ask count)
echo "     $counted"
check "the half-typed task was kept and added" test "$counted" = "tasks=3 subtasks=2 archived=0"
# The exports: the menu, the clipboard text, the calendar file in the desktop's documents folder.
read -r x y <<<"$(ask point export)"
xdotool mousemove "$x" "$y" click 1
sleep 0.5
shot 3_export_menu
xdotool key Escape
sleep 0.2
say copy
sleep 0.3
clip=$(xclip -o -selection clipboard 2>/dev/null || true)
printf '     clipboard: %q\n' "$clip"
check "copy as text puts the checklist on the clipboard" \
  test "$clip" = "$(printf 'Write the quarterly report\n\n[ ] Draft the outline\n[ ] Collect the figures\n    [ ] North region\n    [ ] South region\n[ ] Check the totals')"
say save
sleep 0.5
saved="$HOME/Papiers/Write the quarterly report.ics"
check "the calendar file is saved in the desktop's documents folder" test -s "$saved"
check "no ~/Documents was made" test ! -e "$HOME/Documents"
said=$(ask message)
echo "     message: $said"
check "the checklist says where the file went" test "$said" = "Saved to $saved"
check "nothing is shown before the user asks" test ! -e "$work/folders-shown"
shot 3_saved_message
read -r x y <<<"$(ask point show-file)"
check "the message offers Show in Folder" test "$x" != none
xdotool mousemove "$x" "$y" click 1
# The file manager is asked first; the folder opens when none answers.
for _ in $(seq 50); do [ -s "$work/folders-shown" ] && break; sleep 0.1; done
check "Show in Folder shows its folder, the file itself is not opened" grep -q "$HOME/Papiers\$" "$work/folders-shown"

# 4. Surfacing: the timer leaves, the open checklist shows the dive's archived tab.
say "surface"
sleep 1.8
shot 4_archived_tab
check "timer gone after surfacing" test -z "$(window_of 'Halvane Timer')"
check "checklist still open after surfacing" test -n "$(window_of 'Halvane Tasks')"
counted=$(ask count)
echo "     $counted"
check "the dive's checklist was archived" test "$counted" = "tasks=0 subtasks=0 archived=1"
# 4. A task planned between dives in the open checklist stays the next dive's checklist: back to the current
# checklist from the archived tab, then a task typed in.
read -r x y <<<"$(ask point back)"
check "the archived tab offers Back" test "$x" != none
xdotool mousemove "$x" "$y" click 1
sleep 0.3
read -r x y <<<"$(ask point field)"
xdotool mousemove "$x" "$y" click 1
sleep 0.2
xdotool type --delay 20 "Plan the next section"
xdotool key Return
sleep 0.2
say "dive Write the next section"
sleep 2
shot 6_planned_task_kept
counted=$(ask count)
echo "     $counted"
check "the planned task is the new dive's checklist" test "$counted" = "tasks=1 subtasks=0 archived=1"

say "quit"
sleep 0.3
grep -E "Submerged|Surfacing|Error|error" "$work/log" | head -n 5 || true
echo "$failures failed checks"
exit $((failures > 0))
