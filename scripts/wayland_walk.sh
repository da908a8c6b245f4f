#!/usr/bin/env bash
# Walks Halvane on a Wayland session and saves a picture of each step to build/screenshots/wayland_walk_*.png.
#
# Part 1, the flow. weston's headless back end has no seat, so nothing can click into XWayland there; the flow runs
# on Xvfb as the session's XWayland (XDG_SESSION_TYPE=wayland) with Debian's xdg-desktop-portal over our stand-in
# back end (tools/portal_backend) on a private bus: sign-up with the local backend, the setup (step 1 granted at
# once, the Wayland line), a dive from the main window that quits a fake "Slack", the hotkey bound through the portal
# and its activation opening the quick start panel.
# Part 2, the windows on weston itself (headless, with XWayland): the real program draws through XWayland, where
# its windows keep their place, and `halvane --quick-start` reaches the running instance; dives start there with
# the tank drawn whole; with no X display at all it runs on Wayland with ordinary windows, a dive (floating timer,
# checklist) included.
#
# Everything runs in its own PID, mount and network namespace (a private /tmp for the X and weston sockets, loopback
# only), so the dive can only quit the fake app. Exits non-zero when a check fails.
# Usage: scripts/wayland_walk.sh   (display :170 unless HALVANE_DISPLAY is set)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${HALVANE_BUILD_DIR:-build}
if [ -z "${HALVANE_WALK_NAMESPACE:-}" ]; then
  ninja -C "$build" -j3 halvane halvane_main_window_walk halvane-local-backend halvane_portal_backend blockable_app >/dev/null
  export HALVANE_WALK_NAMESPACE=1
  exec unshare --pid --fork --mount-proc --mount --net -- "$0" "$@"
fi
if [ -z "${HALVANE_WALK_PRIVATE_TMP:-}" ]; then
  mount -t tmpfs tmpfs /tmp
  mkdir -m 1777 /tmp/.X11-unix
  ip link set lo up
  export HALVANE_WALK_PRIVATE_TMP=1
fi
source scripts/virtual_desktop.sh
desktop_bus "$0" "$@"
display=${HALVANE_DISPLAY:-:170}
out=$(realpath -m "$build/screenshots")
mkdir -p "$out"
desktop_folders bin
shot() { import -window root "$out/wayland_walk_$1.png"; echo "     picture $out/wayland_walk_$1.png"; }

# ---- Part 1 ----
export XDG_SESSION_TYPE=wayland XDG_CURRENT_DESKTOP=halvanetest
desktop_start "$display" --tray

# The portal: our back end first, then Debian's front end, which finds it through a .portal file.
"$build/tools/portal_backend/halvane_portal_backend" >"$work/portal_backend.log" 2>&1 &
pids+=($!)
for _ in $(seq 50); do grep -q '^ready' "$work/portal_backend.log" && break; sleep 0.1; done
mkdir -p "$work/portals"
printf '[portal]\nDBusName=org.freedesktop.impl.portal.desktop.halvanetest\nInterfaces=org.freedesktop.impl.portal.GlobalShortcuts\nUseIn=halvanetest\n' \
  >"$work/portals/halvanetest.portal"
XDG_DESKTOP_PORTAL_DIR="$work/portals" /usr/libexec/xdg-desktop-portal --replace >"$work/portal.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do
  dbus-send --session --print-reply --dest=org.freedesktop.DBus / org.freedesktop.DBus.NameHasOwner \
    string:org.freedesktop.portal.Desktop 2>/dev/null | grep -q 'boolean true' && break
  sleep 0.1
done
check "the portal front end is on the bus" grep -q '^ready' "$work/portal_backend.log"

# A fake "Slack": a desktop entry whose program waits to be quit.
cp "$build/tests/support/blockable_app" "$HOME/bin/slack"
mkdir -p "$XDG_DATA_HOME/applications"
printf '[Desktop Entry]\nType=Application\nName=Slack\nExec="%s" %%U\n' "$HOME/bin/slack" \
  >"$XDG_DATA_HOME/applications/slack.desktop"

config="$XDG_CONFIG_HOME/halvane/config.json"
local_backend_start "$config" "$work/backend.log"
pids+=("$backend_pid")

walk_driver "$build/tools/main_window_walk/halvane_main_window_walk"
sleep 2

# 1. The hotkey is bound through the portal with the default shortcut as the preferred trigger.
check "the portal bound the hotkey with Shift+Alt+F preferred" grep -q '^bind .* quick-start ALT+SHIFT+f$' "$work/portal_backend.log"
check "the log names the desktop's trigger" grep -q 'Desktop shortcut bound: ALT+SHIFT+f' "$work/answers"

# 2. Sign up.
sign_up_new_account
for _ in $(seq 60); do
  s=$(ask screen)
  [ "$s" = permissions ] || [ "$s" = surface ] && break
  sleep 0.1
done
shot 01_setup

# 3. The setup: step 1 is already complete on Wayland; the terms, step 2 without a browser, then the review, brown
# noise and explanation.
check "the setup shows" test "$(ask screen)" = permissions
check "the Wayland line is shown" test "$(ask point sessionNote)" != none
check "accept the terms" click termsCheckbox
sleep 0.3
shot 02_setup_accepted
# No browser here carries the extension: step 2 goes on without browser blocking.
check "step 2: enable browser blocking" click setupStep 1
for _ in $(seq 50); do [ "$(ask point browserExtensionGuide)" != none ] && break; sleep 0.1; done
check "go on without browser blocking" click continueWithoutBrowserButton
check "review startup apps (steps 1 and 2 done)" click setupStep 2
for _ in $(seq 50); do [ "$(ask point loginItemRow 0)" != none ] && break; sleep 0.1; done
check "save the startup review" click saveAndContinueButton
check "complete setup" click completeSetupButton
check "let's dive in" click letsDiveInButton
check "home after the setup" wait_screen surface
shot 03_home

# 4. A dive from the main window, while the fake Slack runs.
"$HOME/bin/slack" >/dev/null 2>&1 &
slack=$!
check "choose Quick Dip" click modeCard 1
check "the dive start screen" wait_screen diveStart
sleep 0.3
xdotool type --delay 15 "Write the quarterly report"
check "review the setup" click reviewSetupButton
check "the review opens after the analysis" wait_screen approval 10
sleep 0.3
shot 04_review
check "dive in" click diveInButton
check "the running dive" wait_screen activeDive
for _ in $(seq 50); do kill -0 "$slack" 2>/dev/null || break; sleep 0.1; done
check "the blocked Slack was quit" bash -c "! kill -0 $slack 2>/dev/null"
sleep 1.5
shot 05_active_dive
grep -E "Blocking|terminated|Quit" "$work/answers" | head -n 4 || true

# 5. The desktop reports the shortcut pressed: the quick start panel opens.
dbus-send --session --type=method_call --dest=org.freedesktop.impl.portal.desktop.halvanetest \
  /org/freedesktop/portal/desktop org.freedesktop.impl.portal.GlobalShortcuts.ActivateBound
for _ in $(seq 50); do xdotool search --onlyvisible --name '^Quick Focus$' >/dev/null 2>&1 && break; sleep 0.1; done
check "the portal's activation opens the quick start panel" bash -c "xdotool search --onlyvisible --name '^Quick Focus\$' >/dev/null"
sleep 0.5
shot 06_quick_start_from_portal
xdotool key Escape
sleep 0.3

# 6. Surface.
check "surface" click surfaceButton
check "the summary" wait_screen summary 5
sleep 1.2
shot 07_summary
check "done" click doneButton

# 7. The tray popover: where a Wayland desktop never tells an icon's place, at the top right under the panel.
windows() { # visible windows of the app as "id x y w h"
  for w in $(xdotool search --onlyvisible --classname halvane 2>/dev/null); do
    eval "$(xdotool getwindowgeometry --shell "$w")"
    echo "$w $X $Y $WIDTH $HEIGHT"
  done
}
icon=$(windows | awk '$4 <= 48 && $5 <= 48 && $3 < 40 { print; exit }')
if [ -n "$icon" ]; then
  read -r _ ix iy iw ih <<<"$icon"
  xdotool mousemove $((ix + iw / 2)) $((iy + ih / 2)) click 1
  popover=""
  for _ in $(seq 40); do popover=$(windows | awk '$4 == 300 { print; exit }'); [ -n "$popover" ] && break; sleep 0.1; done
  read -r _ px py pw ph <<<"${popover:-x 0 9999 0 0}"
  check "the popover opens at the top right of the screen" test $((px + pw)) -eq 1280 -a "$py" -lt 40
  sleep 0.6
  shot 08_popover
  xdotool key Escape
else
  check "the tray icon is there" false
fi
say "quit"
sleep 0.5

# ---- Part 2: weston ----
for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
pids=()
unset DISPLAY
weston --backend=headless-backend.so --xwayland --socket=wl-halvane-walk --width=1280 --height=800 \
  >"$work/weston.log" 2>&1 &
pids+=($!)
for _ in $(seq 50); do grep -q 'xserver listening on display' "$work/weston.log" && break; sleep 0.1; done
xdisplay=$(sed -n 's/.*xserver listening on display \(:[0-9]*\).*/\1/p' "$work/weston.log" | head -n 1)
check "weston runs headless with XWayland ($xdisplay)" test -n "$xdisplay"
export WAYLAND_DISPLAY=wl-halvane-walk

# The real program on a Wayland session with an X display: its windows are X11 windows (xcb).
rm -rf "$XDG_CONFIG_HOME/halvane/defaults.json"
xwayland_window() { # xwayland_window NAME-PATTERN TRIES → the first visible window of that name on XWayland
  local w=""
  for _ in $(seq "$2"); do
    w=$(DISPLAY=$xdisplay xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1 || true)
    [ -n "$w" ] && break
    sleep 0.1
  done
  echo "$w"
}
xwayland_picture() { # xwayland_picture WINDOW NAME: the window's first frames may not be there yet
  [ -n "$1" ] || return 0
  for _ in $(seq 20); do
    if DISPLAY=$xdisplay import -window "$1" "$out/wayland_walk_$2.png" 2>/dev/null; then
      echo "     picture $out/wayland_walk_$2.png"
      return 0
    fi
    sleep 0.3
  done
}
DISPLAY=$xdisplay "$build/src/app/halvane" >"$work/xwayland_app.log" 2>&1 &
app=$!
pids+=($app)
window=$(xwayland_window '^Halvane$' 100)
check "on XWayland the main window is an X11 window" test -n "$window"
xwayland_picture "$window" 09_xwayland_main_window
check "the program runs on XWayland" kill -0 "$app"
# No portal back end serves this desktop: the command the settings offer opens the panel in the running instance.
# (The portal started for the call tries every installed back end first, KDE's included, which takes a while.)
for _ in $(seq 150); do grep -q 'No desktop portal for global shortcuts' "$work/xwayland_app.log" && break; sleep 0.1; done
check "the hotkey settings would offer the command" grep -q 'No desktop portal for global shortcuts' "$work/xwayland_app.log"
DISPLAY=$xdisplay "$build/src/app/halvane" --quick-start >"$work/quick_start_command.log" 2>&1
panel=$(xwayland_window '^Quick Focus$' 50)
check "halvane --quick-start opens the quick start panel of the running instance" test -n "$panel"
xwayland_picture "$panel" 10_quick_start_command
kill "$app" 2>/dev/null || true
wait "$app" 2>/dev/null || true

# Dives starting on XWayland: the tank's bubbles never show as a black box there (frames the X server held back for
# their time now and then did).
exec 3>&-
mkfifo "$work/xwayland_commands"
# A new user's settings, with the floating timer showing beside the main window.
mkdir -p "$work/fresh/config" "$work/fresh/data"
DISPLAY=$xdisplay QT_QPA_PLATFORM=xcb XDG_CONFIG_HOME="$work/fresh/config" XDG_DATA_HOME="$work/fresh/data" \
  "$build/tools/main_window_walk/halvane_main_window_walk" \
  <"$work/xwayland_commands" >>"$work/answers" 2>>"$work/log" &
pids+=($!)
exec 3>"$work/xwayland_commands"
window=$(xwayland_window '^Halvane$' 100)
next_dive() { # surfaces the dive and leaves its summary
  say surface
  wait_screen summary 5 || true
  say press doneButton
  wait_screen surface 5 || true
}
# Where the bubbles rise, from a first dive.
say "dive Write the report"
wait_screen activeDive 5 || true
read -r bx by bw bh <<<"$(ask bubbles) 0 0 0"
next_dive
dark=0 looked=0
for round in $(seq 12); do
  # Looked at from the moment the dive starts: it went black in its first second.
  say "dive Write report $round"
  for frame in 1 2 3 4 5 6 7 8; do
    DISPLAY=$xdisplay import -window "$window" "$work/dive.png" 2>/dev/null || continue
    [ "$bx" = none ] && break
    looked=$((looked + 1))
    mean=$(convert "$work/dive.png" -crop "${bw}x${bh}+${bx}+${by}" +repage -colorspace gray -format '%[fx:mean]' info:)
    awk -v m="$mean" 'BEGIN { exit !(m < 0.2) }' && dark=$((dark + 1))
    [ "$round$frame" = 18 ] && cp "$work/dive.png" "$out/wayland_walk_11_xwayland_dive.png"
    sleep 0.08
  done
  next_dive
done
echo "     picture $out/wayland_walk_11_xwayland_dive.png"
check "the tank's bubbles were seen at the start of each dive on XWayland" test "$looked" -ge 80
check "never as a black box" test "$dark" -eq 0
say quit

# Only Wayland: Qt's own Wayland windows, ordinary ones; the program starts and stays up.
env -u DISPLAY "$build/src/app/halvane" >"$work/wayland_app.log" 2>&1 &
app=$!
pids+=($app)
sleep 4
check "with Wayland alone the program runs" kill -0 "$app"
check "with Wayland alone it started its windows" grep -q 'Halvane starting' "$work/wayland_app.log"
kill "$app" 2>/dev/null || true
wait "$app" 2>/dev/null || true
grep -iE 'error|fatal|could not' "$work/wayland_app.log" | head -n 3 || true

# A dive with Wayland alone: the floating timer and the checklist come up as ordinary windows and go away again.
mkfifo "$work/dive_commands"
env -u DISPLAY "$build/tools/in_dive_walk/halvane_in_dive_walk" <"$work/dive_commands" >"$work/dive_answers" 2>&1 &
dive_app=$!
pids+=($dive_app)
exec 4>"$work/dive_commands"
sleep 2
echo "dive Write the quarterly report" >&4
sleep 2
echo "tasks" >&4
sleep 1
echo "surface" >&4
sleep 2
check "a dive on Wayland alone runs its windows without a crash" kill -0 "$dive_app"
check "the dive started and surfaced" grep -q 'Surfacing' "$work/dive_answers"
echo "quit" >&4
exec 4>&-

grep -E "❌|⚠️" "$work/answers" "$work/log" | head -n 8 || true
echo "$failures failed checks"
exit $((failures > 0))
