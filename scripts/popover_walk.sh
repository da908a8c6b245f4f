#!/usr/bin/env bash
# Walks one dive through the menu-bar popover on a virtual screen, as a person would with the mouse and keyboard:
# tray icon -> mode picker -> anchor entry -> analysis -> approval (move an app, open the sites, add one) -> Dive In ->
# running dive -> Surface -> summary -> Done -> picker with the recent task. Saves a picture of each screen to
# build/screenshots/walk-NN-<screen>.png and checks the popover's size and place on the way.
# Usage: scripts/popover_walk.sh   (display :102 unless HALVANE_DISPLAY is set; throw-away settings)
set -euo pipefail
# shellcheck source=scripts/virtual_desktop.sh
source "$(dirname "$0")/virtual_desktop.sh"
walk_namespace "$0" "$@"
cd "$(dirname "$0")/.."
build=${HALVANE_BUILD_DIR:-build}
out=$(realpath -m "$build/screenshots")
ninja -C "$build" -j3 halvane >/dev/null
mkdir -p "$out"
desktop_folders
log="$work/app.log"
desktop_start "${HALVANE_DISPLAY:-:102}" --tray
"$build/src/app/halvane" >"$log" 2>&1 & pids+=($!)

fail() { echo "walk failed: $*" >&2; tail -20 "$log" >&2; exit 1; }
shot() { sleep "${2:-0.6}"; import -window root "$out/walk-$1.png"; echo "$out/walk-$1.png"; }
# Visible windows of the app with a given width, as "id x y w h" lines.
windows() {
  for w in $(xdotool search --onlyvisible --classname halvane 2>/dev/null); do
    eval "$(xdotool getwindowgeometry --shell "$w")"
    echo "$w $X $Y $WIDTH $HEIGHT"
  done
}

# The tray icon: the app's small window near the top right.
icon=""
for _ in $(seq 60); do
  icon=$(windows | awk '$4 <= 48 && $5 <= 48 && $3 < 40 { print; exit }')
  [ -n "$icon" ] && break
  sleep 0.25
done
[ -n "$icon" ] || fail "no tray icon"
read -r _ ix iy iw ih <<<"$icon"
# The main window opens at start; the walk is about the popover.
xdotool search --onlyvisible --name '^Halvane$' 2>/dev/null | while read -r w; do
  eval "$(xdotool getwindowgeometry --shell "$w")"; [ "$WIDTH" -gt 300 ] && xdotool windowminimize "$w" || true
done
sleep 0.5

popover=""
find_popover() {
  popover=""
  for _ in $(seq 40); do
    popover=$(windows | awk '$4 == 300 { print; exit }')
    [ -n "$popover" ] && break
    sleep 0.1
  done
  [ -n "$popover" ] || fail "no popover"
  read -r _ px py pw ph <<<"$popover"
  # Under the icon, right edges together, 300 wide.
  [ "$pw" -eq 300 ] || fail "popover is $pw wide"
  [ "$py" -ge $((iy + ih - 2)) ] || fail "popover at y=$py is not under the icon (bottom $((iy + ih)))"
  [ $((px + pw)) -le 1280 ] || fail "popover runs off the screen"
}
click() { xdotool mousemove "$((px + $1))" "$((py + $2))" click 1; }

# 1. The tray icon opens the mode picker.
xdotool mousemove "$((ix + iw / 2))" "$((iy + ih / 2))" click 1
find_popover
shot 01-picker
# 2. Quick Dip (the second mode card).
click 150 129
find_popover
anchor_height=$ph
shot 02-anchor-entry
# 3. The anchor field has the focus: type and press Return.
xdotool type --delay 20 "Ship the release notes"
shot 03-anchor-typed 0.3
xdotool key Return
# 4. Without an account the analysis falls back at once: the approval.
find_popover
shot 04-approval
# 5. Move the first allowed app to the blocked column.
click 80 102
shot 05-approval-moved
# 6. Open the blocked sites and add " Example.COM ".
click 150 262
find_popover
shot 06-sites-open
click 120 288
xdotool type --delay 20 " Example.COM "
xdotool key Return
shot 07-site-added
# 7. Dive In.
find_popover
click 150 $((ph - 31))
find_popover
shot 08-running 1.5
sleep 3
shot 09-running-later 0
# 8. Surface (bottom right), then the summary a second later.
find_popover
click 250 $((ph - 23))
sleep 1.5
find_popover
shot 10-summary 1
# 9. Done: the picker again, with the recent task.
click 150 $((ph - 31))
find_popover
shot 11-picker-recent
# 10. A click on the icon closes it; another opens it again at the same place.
xdotool mousemove "$((ix + iw / 2))" "$((iy + ih / 2))" click 1
sleep 0.6
[ -z "$(windows | awk '$4 == 300')" ] || fail "the icon did not close the popover"
xdotool mousemove "$((ix + iw / 2))" "$((iy + ih / 2))" click 1
find_popover
shot 12-reopened

# 11. The keyboard: Tab reaches the recent task and the cards with a ring, Return picks the focused card.
xdotool key Tab
shot 13-keyboard-recent 0.3
xdotool key Tab Tab
shot 14-keyboard-quick-dip 0.3
xdotool key Return
find_popover
[ "$ph" -eq "$anchor_height" ] || fail "Return on the focused Quick Dip card did not open its anchor entry (height $ph)"
shot 15-keyboard-anchor-entry
xdotool key Escape

grep -q 'AI analysis failed, using fallback' "$log" || fail "the analysis did not run"
grep -q 'Already in a dive session' "$log" && fail "a second dive was started"
cp "$log" "$out/popover_walk.log"
echo "walk done; the app's log: $out/popover_walk.log"
