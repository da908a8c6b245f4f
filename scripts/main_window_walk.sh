#!/usr/bin/env bash
# Walks the main window of the real application under Xvfb (1280x800 with a panel) with the local backend, clicking
# and typing with xdotool, and saves a picture of each screen: sign-up through the sign-in screen, the first-run
# setup, home, signing out and in again (a wrong password, then Return with the right one), a mode, the anchor, the
# analysis, the review (an app moved, the blocked sites opened), Dive In, the running dive, Surface, the summary and
# Done. On every screen the window is checked to be no taller than the screen's free area and to stay where it
# opened. Exits non-zero when a check fails.
# Usage: scripts/main_window_walk.sh   (display :110 unless HALVANE_DISPLAY is set; screen 1280x800 unless HALVANE_SCREEN is)
set -euo pipefail
# shellcheck source=scripts/virtual_desktop.sh
source "$(dirname "$0")/virtual_desktop.sh"
walk_namespace "$0" "$@"
cd "$(dirname "$0")/.."
desktop_bus "$0" "$@"
build=${HALVANE_BUILD_DIR:-build}
display=${HALVANE_DISPLAY:-:110}
out=$(realpath -m "$build/screenshots")
ninja -C "$build" -j3 halvane_main_window_walk halvane-local-backend >/dev/null
mkdir -p "$out"

desktop_folders
shot() { import -window root "$out/main_window_walk_$1.png"; echo "     picture $out/main_window_walk_$1.png"; }

desktop_start "$display" --tray --size "${HALVANE_SCREEN:-1280x800}"

# The local backend, as scripts/run.sh starts it, writing the app's configuration.
config="$XDG_CONFIG_HOME/halvane/config.json"
local_backend_start "$config" "$work/backend.log"
pids+=("$backend_pid")

walk_driver "$build/tools/main_window_walk/halvane_main_window_walk"
sleep 2 # the application starts; its main window comes up

# The window on every screen: whole on the screen (never taller than its free height) and where it first stood.
origin=""
fits() { # fits WHAT
  local g x y w h avail
  g=$(ask geometry)
  read -r x y w h avail <<<"$g"
  [ -z "$origin" ] && origin="$x $y"
  echo "     window on $1: ${w}x${h} at $x,$y (free height $avail)"
  check "$1: the window is no taller than the screen's free area" test "$h" -le "$avail"
  check "$1: the window stays where it was" test "$x $y" = "$origin"
}

# 1. The sign-in screen, 420 by 560.
check "the window opens on the sign-in screen" wait_screen signIn
check "behind the gate the content is 420x560" test "$(ask size)" = "420 560"
shot 01_sign_in
fits "sign-in"

# 2. Sign up with e-mail and password.
check "continue with e-mail" click continueWithEmailButton
check "switch to creating an account" click modeSwitchButton
check "focus the e-mail field" click emailField
email="diver$RANDOM@example.org"
password="a long enough password"
xdotool type --delay 15 "$email"
check "focus the password field" click passwordField
xdotool type --delay 15 "$password"
sleep 0.3
shot 02_sign_up_form
check "create the account" click submitButton
for _ in $(seq 60); do
  s=$(ask screen)
  [ "$s" = permissions ] || [ "$s" = surface ] && break
  sleep 0.1
done
echo "     after sign-up: $(ask screen)"

# 3. The first-run setup (scripts/onboarding_walk.sh walks it in detail): terms, step 2 (without browser blocking
# when a browser is found), step 3, the startup review, brown noise and the explanation.
if [ "$(ask screen)" = permissions ]; then
  shot 03_setup
  fits "setup"
  check "accept the terms" click termsCheckbox
  check "enable browser blocking" click setupStep 1
  sleep 0.3
  if [ "$(ask point continueWithoutBrowserButton)" != none ]; then
    check "go on without browser blocking" click continueWithoutBrowserButton
  fi
  check "review startup apps" click setupStep 2
  for _ in $(seq 50); do [ "$(ask point loginItemRow 0)" != none ] && break; sleep 0.1; done
  check "save the startup review" click saveAndContinueButton
  check "complete setup" click completeSetupButton
  check "let's dive in" click letsDiveInButton
fi
check "home after signing up" wait_screen surface
check "signed in and set up, the content is 420x680" test "$(ask size)" = "420 680"
shot 04_home
fits "home"

# 3b. Signed out (as from the settings): sign in again, first with a wrong password, then Return with the right one.
say signout
check "signed out: the sign-in screen" wait_screen signIn
fits "sign-in again"
check "continue with e-mail" click continueWithEmailButton
check "focus the e-mail field" click emailField
xdotool type --delay 15 "$email"
check "focus the password field" click passwordField
xdotool type --delay 15 "not the password"
check "sign in with the wrong password" click submitButton
for _ in $(seq 50); do [ "$(ask point messageBox)" != none ] && break; sleep 0.1; done
check "the wrong password is refused with a message" test "$(ask point messageBox)" != none
shot 04b_wrong_password
fits "sign-in with the message"
check "back in the password field" click passwordField
xdotool key ctrl+a BackSpace
sleep 0.2
check "correcting the input clears the message" test "$(ask point messageBox)" = none
xdotool type --delay 15 "$password"
xdotool key Return
check "Return in the password field signs in" wait_screen surface 10
sleep 0.4
shot 04c_signed_in_again
fits "home after signing in"

# 3c. The custom session builder sizes the window by its own content; back home.
check "open the custom session builder" click customCard
check "the builder" wait_screen customSession
sleep 0.4
shot 04d_custom_session
fits "custom session"
check "back from the builder" click customSessionBack
check "home" wait_screen surface

# 4. A mode, then the anchor.
check "choose Quick Dip" click modeCard 1
check "the dive start screen" wait_screen diveStart
sleep 0.3
xdotool type --delay 15 "Write the quarterly report"
shot 05_dive_start
fits "dive start"

# 5. Review Setup: the analysis, then the review.
check "review the setup" click reviewSetupButton
shot 06_analyzing
fits "analysing"
check "the review opens after the analysis" wait_screen approval 10
sleep 0.3
shot 07_review
fits "review"
check "move the first allowed app to the blocked side" click appRow 0
check "open the blocked sites" click blockedSitesHeader
check "focus the domain field" click domainField
xdotool type --delay 15 "News.Example.com"
xdotool key Return
sleep 0.4
shot 08_review_sites

# 6. Dive In: the running dive; the floating timer comes a second later.
check "dive in" click diveInButton
check "the running dive" wait_screen activeDive
sleep 2.2
shot 09_active_dive
fits "running dive"
check "show the task list" click taskListButton
sleep 0.8
shot 10_task_list
# Beside the main window, not over it.
read -r tx ty tw th <<<"$(ask tasks) 0 0 0"
read -r mx my mw mh _ <<<"$(ask geometry)"
echo "     checklist at $tx,$ty ${tw}x$th beside the window at $mx,$my ${mw}x$mh"
if [ "$tx" = none ]; then
  check "the checklist is open" false
else
  check "the checklist does not cover the main window" \
    test $((tx + tw)) -le "$mx" -o "$tx" -ge $((mx + mw))
fi
check "hide the task list" click taskListButton

# 7. Surface: the summary a second later; Done: home with the dive as a recent session.
check "surface" click surfaceButton
check "the summary" wait_screen summary 5
sleep 1.2
shot 11_summary
fits "summary"
check "done" click doneButton
check "home again" wait_screen surface
sleep 0.4
shot 12_home_again
fits "home again"
check "the dive is the first recent session" test "$(ask point recentCard 0)" != none

# 7b. The keyboard: Tab goes through home in the order it reads, with a visible ring; Return picks.
xdotool windowactivate --sync "$(xdotool search --name '^Halvane$' | head -n 1)" 2>/dev/null || true
stops=()
previous_y=-1
previous_x=-1
for n in $(seq 8); do
  xdotool key Tab
  sleep 0.15
  read -r name fx fy <<<"$(ask focus)"
  # Round again to the first stop: the ring is closed.
  [ "${#stops[@]}" -gt 0 ] && [ "$name" = "${stops[0]}" ] && break
  stops+=("$name")
  if [ "$name" != none ] && [ "$previous_y" -ge 0 ]; then
    check "Tab $n ($name at $fx,$fy) comes after the one before in reading order" \
      test "$fy" -gt "$previous_y" -o \( "$fy" -eq "$previous_y" -a "$fx" -gt "$previous_x" \)
  fi
  previous_y=${fy:--1}
  previous_x=${fx:--1}
  [ "$n" = 3 ] && shot 12b_keyboard_focus
done
echo "     Tab stops: ${stops[*]}"
check "the first stops are the settings, Clear and the recent session" \
  test "${stops[0]} ${stops[1]} ${stops[2]}" = "settingsButton clearHistoryButton recentCard"
check "Tab reaches the modes" bash -c "grep -q modeCard <<<'${stops[*]}'"
# Return on the first mode card opens it.
for _ in $(seq 20); do [ "$(ask focus | cut -d' ' -f1)" = modeCard ] && break; xdotool key Tab; sleep 0.1; done
xdotool key Return
check "Return on a focused mode opens its dive start" wait_screen diveStart
check "back home" click backButton
check "home" wait_screen surface

# 8. No menu bar: the window's own shortcuts open the settings and quit.
xdotool key ctrl+comma
for _ in $(seq 30); do xdotool search --name '^Halvane Settings$' >/dev/null 2>&1 && break; sleep 0.1; done
check "Ctrl+, opens the settings window" xdotool search --name '^Halvane Settings$'
shot 13_settings_from_shortcut

say "quit"
sleep 0.3
grep -E "Starting edited dive|Submerged|Surfacing|❌|⚠️" "$work/log" | head -n 8 || true
echo "$failures failed checks"
exit $((failures > 0))
