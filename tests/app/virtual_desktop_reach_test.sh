#!/usr/bin/env bash
# run.sh's virtual desktop reaches no program outside it. Where no login session tells processes apart (a
# container, as in CI), a dive on the virtual desktop's display quits a blocked "Slack" started on that display, at
# once and when launched later, while copies of the same program started on another display, or on none, live.
#
# Everything runs in a PID namespace of its own (with a private /tmp and network), so the dive can only ever see,
# and quit, what this test starts. Exits 77 (skipped) where that cannot be had, or where a login session decides.
# The programs it runs may themselves live under /tmp (a checkout there): they are copied into the private /tmp.
# Usage: virtual_desktop_reach_test.sh DIVE-PROBE BLOCKABLE-APP
set -euo pipefail
probe=$1
blockable=$2
if [ -z "${HALVANE_REACH_NAMESPACE:-}" ]; then
  if ! unshare --pid --fork --mount-proc --mount --net -- true 2>/dev/null; then
    echo "SKIP: no private PID namespace can be made here (unshare)"
    exit 77
  fi
  export HALVANE_REACH_NAMESPACE=1
  exec unshare --pid --fork --mount-proc --mount --net -- "$0" "$@"
fi
# Held open across the mount, which hides whatever lay under /tmp, and copied from there.
exec 3<"$probe" 4<"$blockable"
mount -t tmpfs tmpfs /tmp
mkdir -m 1777 /tmp/.X11-unix
mkdir -m 700 /tmp/programs
cat <&3 >/tmp/programs/dive_probe
cat <&4 >/tmp/programs/blockable_app
exec 3<&- 4<&-
chmod 700 /tmp/programs/dive_probe /tmp/programs/blockable_app
probe=/tmp/programs/dive_probe
blockable=/tmp/programs/blockable_app
ip link set lo up 2>/dev/null || true

# With an audit or logind session, that decides and every process here shares it: nothing to show.
if [ "$(cat /proc/self/sessionid 2>/dev/null || echo 4294967295)" != 4294967295 ] ||
  grep -q '/session-[^/]*\.scope' /proc/self/cgroup 2>/dev/null; then
  echo "SKIP: a login session tells processes apart here; the display is not consulted"
  exit 77
fi

work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
alive() { # running, and not a zombie waiting to be reaped
  local state
  state=$(sed -n 's/.*) \(.\).*/\1/p' "/proc/$1/stat" 2>/dev/null) || return 1
  [ -n "$state" ] && [ "$state" != Z ]
}
wait_until() { # wait_until SECONDS command...: polls a tenth of a second at a time
  local tries=$(($1 * 10))
  shift
  for _ in $(seq "$tries"); do "$@" && return 0; sleep 0.1; done
  return 1
}
gone() { ! alive "$1"; }
failures=0
check() {
  local what=$1
  shift
  if "$@"; then echo "ok   $what"; else echo "FAIL $what"; failures=$((failures + 1)); fi
}

# The virtual desktop as run.sh makes it: its own folders, runtime folder, session bus and X display.
export HOME=$work/home XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data XDG_CACHE_HOME=$work/cache \
  XDG_STATE_HOME=$work/state XDG_RUNTIME_DIR=$work/run
mkdir -p "$HOME/bin" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME/applications" "$XDG_CACHE_HOME" "$XDG_STATE_HOME" \
  "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
dbus-daemon --session --nofork --nopidfile --address="unix:path=$XDG_RUNTIME_DIR/bus" >/dev/null 2>&1 &
pids+=($!)
export DBUS_SESSION_BUS_ADDRESS="unix:path=$XDG_RUNTIME_DIR/bus"
desktop=:77
Xvfb "$desktop" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
wait_until 10 test -S /tmp/.X11-unix/X77 || { echo "FAIL Xvfb did not start"; exit 1; }

# A fake "Slack": a desktop entry whose program waits to be quit.
cp "$blockable" "$HOME/bin/slack"
printf '[Desktop Entry]\nType=Application\nName=Slack\nExec="%s" %%U\n' "$HOME/bin/slack" \
  >"$XDG_DATA_HOME/applications/slack.desktop"
slack_on() { # slack_on DISPLAY|"": starts the fake Slack as another piece of work would, prints its pid
  if [ -n "$1" ]; then
    DISPLAY=$1 "$HOME/bin/slack" >/dev/null 2>&1 &
  else
    env -u DISPLAY -u WAYLAND_DISPLAY "$HOME/bin/slack" >/dev/null 2>&1 &
  fi
  pids+=($!)
  echo $!
}
outside_display=$(slack_on :5)
outside_none=$(slack_on "")
inside=$(slack_on "$desktop")

export DISPLAY=$desktop
unset WAYLAND_DISPLAY
"$probe" com.tinyspeck.slackmacgap >"$work/probe.log" 2>&1 &
pids+=($!)
check "the dive is under water" wait_until 60 grep -q '^probe: dive submerged' "$work/probe.log"
check "Slack on the virtual desktop is quit" wait_until 10 gone "$inside"

# Launched during the dive.
late_outside=$(slack_on :5)
late_inside=$(slack_on "$desktop")
check "Slack launched on the virtual desktop is quit" wait_until 10 gone "$late_inside"
# Past the blocker's polls and its force-quit, a few seconds on.
sleep 4
check "Slack on another display lives" alive "$outside_display"
check "Slack on no display lives" alive "$outside_none"
check "Slack launched on another display lives" alive "$late_outside"
check "the blocker named only the virtual desktop's Slack" \
  test "$(grep -c '^🚫 Blocking app: Slack' "$work/probe.log")" -eq 2
if ((failures)); then
  echo "---- the app's log"
  grep -v '^$' "$work/probe.log" | tail -n 40
  exit 1
fi
