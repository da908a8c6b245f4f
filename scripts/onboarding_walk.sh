#!/usr/bin/env bash
# Walks the first-run setup of the real application under Xvfb with the local backend, clicking and typing with
# xdotool, from empty settings: sign-up, the setup steps (terms; step 2, whose guide shows until a real headless
# Chromium with the Halvane extension connects through the host manifest the app wrote; step 3), the startup review of the seeded autostart
# entries (user's and system's folders), the brown-noise choice and the explanation, to the home screen. A second run
# without any autostart entry goes on without browser blocking at step 2 and checks that the review offers
# "Continue" and no "Skip for now". Saves a picture of each
# screen to build/screenshots/onboarding_walk_*.png and exits non-zero when a check fails.
# Usage: scripts/onboarding_walk.sh   (display :111 unless HALVANE_DISPLAY is set)
set -euo pipefail
cd "$(dirname "$0")/.."
# Each run gets a private session bus with its own unlocked throwaway keyring, as on a desktop where the user is
# logged in, so the second run starts signed out like the first.
if [ -z "${HALVANE_WALK_RUN:-}" ]; then
  status=0
  HALVANE_WALK_RUN=first dbus-run-session -- "$0" "$@" || status=1
  HALVANE_WALK_RUN=second dbus-run-session -- "$0" "$@" || status=1
  exit $status
fi
build=${HALVANE_BUILD_DIR:-build}
display=${HALVANE_DISPLAY:-:111}
out=$(realpath -m "$build/screenshots")
ninja -C "$build" -j3 halvane_main_window_walk halvane-local-backend halvane-browser-host >/dev/null
mkdir -p "$out"
source scripts/virtual_desktop.sh
root_work=$(mktemp -d)
unset XDG_CURRENT_DESKTOP
export XDG_DATA_HOME=$root_work/keyring-data
mkdir -p "$XDG_DATA_HOME"
echo -n throwaway | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1 || true

# The application and its backend stop and start again within a run; the desktop lives for the whole run.
app_pids=()
cleanup() {
  stop_chromium
  for p in "${app_pids[@]}"; do kill "$p" 2>/dev/null || true; done
  cleanup_desktop
  rm -rf "$root_work"
}
trap cleanup EXIT

shot() { import -window root "$out/onboarding_walk_$1.png"; echo "     picture $out/onboarding_walk_$1.png"; }

desktop_start "$display" --tray --size 1280x900

entry() { # entry FILE NAME [EXTRA-LINES]
  mkdir -p "$(dirname "$1")"
  printf '[Desktop Entry]\nType=Application\nName=%s\nExec=true\n%s' "$2" "${3:-}" >"$1"
}

# Installed applications of a typical desktop (desktop file ids the alias table knows, and some it does not).
seed_apps() {
  local apps=$XDG_DATA_HOME/applications
  convert -size 48x48 xc:none -fill '#2e7dd7' -draw 'roundrectangle 2,2 45,45 10,10' \
    -fill white -draw 'rectangle 14,16 34,20' -draw 'rectangle 14,24 34,28' -draw 'rectangle 14,32 28,36' \
    "$work/notes-icon.png"
  entry "$apps/org.gnome.Nautilus.desktop" "Files" "Categories=GNOME;GTK;Utility;Core;FileManager;
"
  entry "$apps/org.gnome.Settings.desktop" "Settings" "Categories=GTK;GNOME;Settings;
"
  entry "$apps/dropbox.desktop" "Dropbox"
  entry "$apps/slack.desktop" "Slack"
  entry "$apps/spotify.desktop" "Spotify"
  entry "$apps/org.gnome.Calculator.desktop" "Calculator"
  entry "$apps/org.gnome.TextEditor.desktop" "Text Editor" "Icon=$work/notes-icon.png
"
  entry "$apps/code.desktop" "Visual Studio Code"
  entry "$apps/org.inkscape.Inkscape.desktop" "Inkscape"
  entry "$apps/firefox-esr.desktop" "Firefox ESR"
  for i in $(seq 1 12); do entry "$apps/org.example.Tool$i.desktop" "Toolbox Utility $i"; done
}

# Autostart entries: by desktop file id (dropbox, spotify, Files), by name only (Slack), and ones that do not start
# (hidden, switched off, only for GNOME, hidden by the user's copy of a system entry).
seed_autostart() {
  local user=$XDG_CONFIG_HOME/autostart system=$work/xdg/autostart
  entry "$user/dropbox.desktop" "Dropbox"
  entry "$user/slack-launcher.desktop" "Slack"
  entry "$user/calculator.desktop" "Calculator" "Hidden=true
"
  entry "$user/code.desktop" "Visual Studio Code" "X-GNOME-Autostart-enabled=false
"
  entry "$system/spotify.desktop" "Spotify"
  entry "$system/org.gnome.Nautilus.desktop" "Files"
  entry "$system/org.gnome.TextEditor.desktop" "Text Editor" "OnlyShowIn=GNOME;
"
  entry "$system/org.inkscape.Inkscape.desktop" "Inkscape"
  entry "$user/org.inkscape.Inkscape.desktop" "Inkscape" "Hidden=true
"
}

start_app() {
  export HOME=$work/home XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data XDG_RUNTIME_DIR=$work/run
  export XDG_CONFIG_DIRS=$work/xdg
  mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR" "$work/xdg"
  chmod 700 "$XDG_RUNTIME_DIR"
  config="$XDG_CONFIG_HOME/halvane/config.json"
  local_backend_start "$config" "$work/backend.log"
  app_pids+=("$backend_pid")
  rm -f "$work/commands"
  mkfifo "$work/commands"
  "$build/tools/main_window_walk/halvane_main_window_walk" <"$work/commands" >"$work/answers" 2>"$work/log" &
  app_pids+=($!)
  exec 3>"$work/commands"
  sleep 2
}

stop_app() {
  say quit
  sleep 0.5
  exec 3>&-
  for p in "${app_pids[@]}"; do kill "$p" 2>/dev/null || true; done
  app_pids=()
}

shows() { [ "$(ask point "$@")" != none ]; }
hidden() { [ "$(ask point "$@")" = none ]; }
wait_for() { # wait_for NAME [seconds]
  for _ in $(seq $((${2:-5} * 10))); do
    shows "$1" && return 0
    sleep 0.1
  done
  return 1
}
stored() { # stored KEY → the stored value as JSON
  python3 -c 'import json,sys; d=json.load(open(sys.argv[1])).get("values", {}); v=d.get(sys.argv[2]); print(json.dumps(v.get("value", v) if isinstance(v, dict) else v, sort_keys=True))' \
    "$XDG_CONFIG_HOME/halvane/defaults.json" "$1" 2>/dev/null || echo missing
}
# A real headless Chromium on the app's Chromium folder (where the app wrote our host manifest) with the extension,
# in a process group of its own so that it ends whole; without its sandbox, as root and in containers alike.
start_chromium() {
  setsid /usr/lib/chromium/chromium --headless=new --no-sandbox --disable-gpu --no-first-run --no-default-browser-check \
    --user-data-dir="$XDG_CONFIG_HOME/chromium" --load-extension="$PWD/browser_extension" about:blank \
    >"$work/chromium.log" 2>&1 &
  chromium_pid=$!
}
stop_chromium() {
  [ -n "${chromium_pid:-}" ] && kill -- -"$chromium_pid" 2>/dev/null || true
  chromium_pid=
}

sign_up() {
  sign_up_new_account
  check "the setup screen after signing up" wait_screen permissions 8
}

if [ "$HALVANE_WALK_RUN" = first ]; then
# ---- First run: seeded autostart entries. ----
work=$root_work/first
mkdir -p "$work"
export HOME=$work/home XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data
seed_apps
seed_autostart
start_app
sign_up
check "the steps screen" wait_for termsCheckbox
sleep 0.5
shot 01_steps_terms_unticked
check "tick the terms" click termsCheckbox
sleep 0.3
shot 02_steps_terms_accepted
check "step 2: enable browser blocking" click setupStep 1
check "the browser guide shows" wait_for browserExtensionGuide
sleep 0.3
shot 02b_browser_guide
check "the app wrote the Chromium host manifest" \
  test -f "$XDG_CONFIG_HOME/chromium/NativeMessagingHosts/com.halvane.browser_bridge.json"
start_chromium
# Connecting completes step 2: the guide goes and the family is remembered (defaults written within half a second).
for _ in $(seq 300); do hidden browserExtensionGuide && break; sleep 0.1; done
check "Chromium's extension connects and the guide goes" hidden browserExtensionGuide
sleep 1
check "the connected family is stored" grep -q chromium <<<"$(stored browserExtensionConnectedFamilies)"
shot 02c_browser_connected
stop_chromium
check "step 3: review startup apps" click setupStep 2
check "the startup review with its rows" wait_for loginItemRow 5
sleep 0.5
shot 03_review_startup_apps
check "Skip for now is offered" shows skipForNowButton
check "untick Dropbox (the first startup row after the two essential ones)" click loginItemRow 2
sleep 0.3
shot 04_review_dropbox_unticked
# Scroll the lists down to the search field with the wheel.
read -r lx ly <<<"$(ask point loginItemRow 1)"
xdotool mousemove "$lx" "$ly"
for _ in $(seq 12); do xdotool click 5; sleep 0.03; done
sleep 0.3
check "focus the search field" click appSearchField
xdotool type --delay 20 "tool"
sleep 0.5
shot 05_review_search
check "the search shows ten rows" test "$(ask point loginItemRow 14)" != none
check "tick the first search result" click loginItemRow 5
read -r lx ly <<<"$(ask point loginItemRow 5)"
xdotool mousemove "$lx" "$ly"
for _ in $(seq 30); do xdotool click 5; sleep 0.03; done
xdotool mousemove 1000 500
sleep 0.4
shot 05b_review_search_results
check "save and continue" click saveAndContinueButton
check "the brown-noise screen" wait_for brownNoiseToggle
sleep 0.3
shot 06_brown_noise
check "brown noise is absent until touched" test "$(stored brownNoiseEnabled)" = null
check "switch brown noise on" click brownNoiseToggle
sleep 0.8
shot 07_brown_noise_on
check "brown noise is stored at once" test "$(stored brownNoiseEnabled)" = true
check "complete setup" click completeSetupButton
check "the explanation" wait_for letsDiveInButton
sleep 0.3
shot 08_explanation
check "let's dive in" click letsDiveInButton
check "home after the setup" wait_screen surface 5
sleep 0.5
shot 09_home
check "setup completed is stored" test "$(stored hasCompletedAppSetup)" = true
allowed=$(stored alwaysAllowedBundleIDs)
echo "     always allowed: $allowed"
check "the startup app matched by name is allowed" grep -q 'com.tinyspeck.slackmacgap' <<<"$allowed"
check "the system folder's entry, matched by id, is allowed" grep -q 'com.spotify.client' <<<"$allowed"
check "the ticked search result is allowed" grep -q 'org.example.Tool1"' <<<"$allowed"
check "the desktop's file manager and settings are allowed" \
  bash -c "grep -q 'org.gnome.Nautilus' <<<'$allowed' && grep -q 'org.gnome.Settings' <<<'$allowed'"
check "no id of another system is stored" bash -c "! grep -q 'com.apple' <<<'$allowed'"
check "the unticked startup app is not" bash -c "! grep -q 'com.dropbox.client' <<<'$allowed'"
check "hidden, switched-off and other-desktop entries are not" \
  bash -c "! grep -qE 'Calculator|code|TextEditor|Inkscape' <<<'$allowed'"
check "no probe text or control character reached the log" bash -c "! grep -q 'Output: ' '$work/log'"
stop_app
# Relaunch: setup is done and the session kept, so the window opens at home without the setup in between.
start_app
check "a relaunch opens at home" wait_screen surface 8
sleep 0.5
shot 09b_relaunch_home
stop_app
else
# ---- Second run: no autostart entries at all. ----
work=$root_work/second
mkdir -p "$work"
export HOME=$work/home XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data
seed_apps
start_app
sign_up
check "the steps screen" wait_for termsCheckbox
check "tick the terms" click termsCheckbox
check "step 2: enable browser blocking" click setupStep 1
check "the browser guide shows" wait_for browserExtensionGuide
check "go on without browser blocking" click continueWithoutBrowserButton
check "the choice is stored" test "$(stored browserBlockingLeftOut)" = true
check "step 3: review startup apps" click setupStep 2
check "the startup review with its rows" wait_for loginItemRow 5
sleep 0.5
shot 10_review_no_startup_apps
check "no Skip for now" hidden skipForNowButton
check "continue" click saveAndContinueButton
check "the brown-noise screen" wait_for brownNoiseToggle
check "complete setup without touching the switch" click completeSetupButton
check "brown noise stays absent" test "$(stored brownNoiseEnabled)" = null
check "let's dive in" click letsDiveInButton
check "home after the setup" wait_screen surface 5
sleep 0.5
shot 11_home_second_run
stop_app
fi

echo "$failures failed checks ($HALVANE_WALK_RUN run)"
exit $((failures > 0))
