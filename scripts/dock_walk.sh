#!/usr/bin/env bash
# Walks the main window of the real application under Xvfb with the local backend, clicking and typing with xdotool,
# and saves a picture of each screen: sign-up through the sign-in screen, the first-run setup, home, a mode, the
# anchor, the analysis, the review (an app moved, the blocked sites opened), Dive In, the running dive, Surface, the
# summary and Done. Exits non-zero when a check fails.
# Usage: scripts/dock_walk.sh   (display :110 unless HALVANE_DISPLAY is set)
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/virtual_desktop.sh
desktop_bus "$0" "$@"
build=${HALVANE_BUILD_DIR:-build}
display=${HALVANE_DISPLAY:-:110}
out=$(realpath -m "$build/screenshots")
ninja -C "$build" -j3 halvane_dock_walk halvane-local-backend >/dev/null
mkdir -p "$out"

desktop_folders
shot() { import -window root "$out/dock_walk_$1.png"; echo "     picture $out/dock_walk_$1.png"; }

desktop_start "$display" --tray

# The local backend, as scripts/run.sh starts it, writing the app's configuration.
config="$XDG_CONFIG_HOME/halvane/config.json"
local_backend_start "$config" "$work/backend.log"
pids+=("$backend_pid")

walk_driver "$build/tools/dock_walk/halvane_dock_walk"
sleep 2 # the application starts; its main window comes up

# 1. The sign-in screen, 420 by 560.
check "the window opens on the sign-in screen" wait_screen signIn
check "behind the gate the content is 420x560" test "$(ask size)" = "420 560"
shot 01_sign_in

# 2. Sign up with e-mail and password.
check "continue with e-mail" click continueWithEmailButton
check "switch to creating an account" click modeSwitchButton
check "focus the e-mail field" click emailField
xdotool type --delay 15 "diver$RANDOM@example.org"
check "focus the password field" click passwordField
xdotool type --delay 15 "a long enough password"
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

# 4. A mode, then the anchor.
check "choose Quick Dip" click modeCard 1
check "the dive start screen" wait_screen diveStart
sleep 0.3
xdotool type --delay 15 "Write the quarterly report"
shot 05_dive_start

# 5. Review Setup: the analysis, then the review.
check "review the setup" click reviewSetupButton
shot 06_analyzing
check "the review opens after the analysis" wait_screen approval 10
sleep 0.3
shot 07_review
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
check "show the task list" click taskListButton
sleep 0.8
shot 10_task_list
check "hide the task list" click taskListButton

# 7. Surface: the summary a second later; Done: home with the dive as a recent session.
check "surface" click surfaceButton
check "the summary" wait_screen summary 5
sleep 1.2
shot 11_summary
check "done" click doneButton
check "home again" wait_screen surface
sleep 0.4
shot 12_home_again
check "the dive is the first recent session" test "$(ask point recentCard 0)" != none

say "quit"
sleep 0.3
grep -E "Starting edited dive|Submerged|Surfacing|❌|⚠️" "$work/log" | head -n 8 || true
echo "$failures failed checks"
exit $((failures > 0))
