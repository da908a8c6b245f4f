# Sourced by the scripts that drive Halvane on a virtual screen (the walks, settings, screenshot): throw-away user
# folders, Xvfb with openbox and, when asked, a tray host, a compositor and a private session bus with an unlocked
# keyring; everything started here ends with the script. Not run on its own.
#
#   desktop_bus "$0" "$@"         re-runs the script inside a private session bus (the first call; no-op inside it)
#   desktop_folders [subdir...]   HOME and the XDG folders under one temporary $work (removed at the end)
#   desktop_start DISPLAY [--tray] [--compositor] [--size WxH]   (1280x800 unless given)
#   desktop_spawn command...      runs in the background until the script ends
#   walk_driver program           a walk program reading commands from a pipe; then `say` and `ask`
#   check "what" command...       counts failures in $failures
#   bench_namespace "$0" "$@"     re-runs a bench in its own PID, mount and network namespaces (the first call)
#   walk_namespace "$0" "$@"      re-runs a walk that starts dives in its own PID namespace (the first call): the
#                                 dives' app blocking sees only the walk's processes. Call it before any cd, while
#                                 "$0" is still the path the script was started by.
#   signed_in_user LOGS [VALUE]   the local backend and an account signed up on it, kept in the keyring; VALUE, a
#                                 '"key": {...}' entry, is added to the user's settings

pids=()
work=""
cleanup_desktop() {
  # The script's own status stands: a daemon still writing into $work as it goes must not turn a pass into a failure.
  local status=$?
  exec 3>&- 2>/dev/null || true
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  if [ -n "$work" ]; then rm -rf "$work" 2>/dev/null || { sleep 0.5; rm -rf "$work" || true; }; fi
  exit "$status"
}
trap cleanup_desktop EXIT

desktop_bus() {
  # A private session bus with an unlocked throwaway keyring, as on a desktop where the user is logged in: the app
  # keeps its session there instead of a keyring prompt taking the keyboard.
  if [ -z "${HALVANE_WALK_BUS:-}" ]; then
    export HALVANE_WALK_BUS=1
    exec dbus-run-session -- "$@"
  fi
}

desktop_folders() {
  work=$(mktemp -d)
  export HOME=$work/home XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data XDG_RUNTIME_DIR=$work/run
  mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR"
  for sub in "$@"; do mkdir -p "$HOME/$sub"; done
  chmod 700 "$XDG_RUNTIME_DIR"
  if [ -n "${HALVANE_WALK_BUS:-}" ]; then
    echo -n throwaway | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1 || true
  fi
}

desktop_spawn() {
  "$@" >/dev/null 2>&1 &
  pids+=($!)
}

desktop_start() {
  export DISPLAY=$1
  shift
  local size=1280x800 tray=0 compositor=0
  while [ $# -gt 0 ]; do
    case $1 in
    --tray) tray=1 ;;
    --compositor) compositor=1 ;;
    --size) size=$2; shift ;;
    esac
    shift
  done
  # In a bench's namespace the server's socket folder is its own, and a lock file in the shared /tmp would name a
  # pid that means nothing outside: none is taken.
  local lock=()
  [ -n "${HALVANE_BENCH_PRIVATE_TMP:-}" ] && lock=(-nolock)
  desktop_spawn Xvfb "$DISPLAY" -screen 0 "${size}x24" -nolisten tcp "${lock[@]}"
  for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
  # Openbox reads its own data from the system folders, whatever the walk sets for the application.
  XDG_DATA_DIRS=/usr/local/share:/usr/share desktop_spawn openbox
  if ((tray)); then desktop_spawn trayer --edge top --align right --widthtype request --height 32; fi
  if ((compositor)); then desktop_spawn xcompmgr -n; fi
  sleep 1
}

walk_driver() {
  mkfifo "$work/commands"
  "$1" <"$work/commands" >"$work/answers" 2>"$work/log" &
  pids+=($!)
  exec 3>"$work/commands"
}
say() { echo "$*" >&3; }
ask() { # ask "point ..." → prints the answer line
  local before
  before=$(wc -l <"$work/answers")
  say "$*"
  for _ in $(seq 100); do
    [ "$(wc -l <"$work/answers")" -gt "$before" ] && break
    sleep 0.05
  done
  tail -n 1 "$work/answers"
}

failures=0
check() { # check "what" command...
  local what=$1
  shift
  if "$@"; then echo "ok   $what"; else echo "FAIL $what"; failures=$((failures + 1)); fi
}
# The local backend as scripts/run.sh starts it, writing the app's configuration to $1 and its log to $2; its pid
# is left in backend_pid.
local_backend_start() {
  "$build/tools/local_backend/halvane-local-backend" --port 0 --write-config "$1" >"$2" 2>&1 &
  backend_pid=$!
  for _ in $(seq 100); do grep -q '^listening on' "$2" && break; sleep 0.1; done
  check "local backend listens" grep -q '^listening on' "$2"
}
# For walks whose driver answers "point NAME" and "screen": click a named control, wait for a named screen.
click() { # click NAME [N]
  local at; at=$(ask point "$@")
  if [ "$at" = none ]; then echo "     (no visible $*)"; return 1; fi
  read -r x y <<<"$at"
  xdotool mousemove "$x" "$y" click 1
  sleep 0.4
}
wait_screen() { # wait_screen NAME [seconds]
  for _ in $(seq $((${2:-5} * 10))); do
    [ "$(ask screen)" = "$1" ] && return 0
    sleep 0.1
  done
  return 1
}
# Creates a new account on the main window's sign-in screen, as a person would.
sign_up_new_account() {
  check "the window opens on the sign-in screen" wait_screen signIn
  check "continue with e-mail" click continueWithEmailButton
  check "switch to creating an account" click modeSwitchButton
  check "focus the e-mail field" click emailField
  xdotool type --delay 15 "diver$RANDOM@example.org"
  check "focus the password field" click passwordField
  xdotool type --delay 15 "a long enough password"
  check "create the account" click submitButton
}


# For the benches that run the real program: the script again in its own PID, mount and network namespaces, so the
# blocker sees and can quit only what runs there, and the app reaches nothing but loopback. Inside, a fresh private
# folder takes the X sockets' place; the rest of /tmp stays in view (a checkout or build may live there), and the
# session buses' sockets, abstract ones, belong to the network namespace. Call it before desktop_bus; it is a no-op
# once inside.
bench_namespace() {
  if [ -z "${HALVANE_BENCH_NAMESPACE:-}" ]; then
    export HALVANE_BENCH_NAMESPACE=1
    exec unshare --pid --fork --mount-proc --mount --net -- "$@"
  fi
  if [ -z "${HALVANE_BENCH_PRIVATE_TMP:-}" ]; then
    [ -d /tmp/.X11-unix ] || mkdir -m 1777 /tmp/.X11-unix
    mount -t tmpfs -o mode=1777 tmpfs /tmp/.X11-unix
    ip link set lo up
    export HALVANE_BENCH_PRIVATE_TMP=1
  fi
}

walk_namespace() {
  if [ -z "${HALVANE_WALK_NAMESPACE:-}" ]; then
    export HALVANE_WALK_NAMESPACE=1
    exec unshare --pid --fork --mount-proc -- "$@"
  fi
}

# A user who went through the setup once (their browser has the extension) and starts dives from the quick start
# panel without analysis, signed in against the local backend, as most people using the main window are: a new
# account made on the sign-in screen by the walk program (the application itself with a command pipe); the keyring
# keeps the session for the real program started afterwards. The backend's log goes to $1/backend.log; $2, when
# given, is one more settings entry.
signed_in_user() {
  mkdir -p "$XDG_CONFIG_HOME/halvane" "$XDG_DATA_HOME/applications"
  cat >"$XDG_CONFIG_HOME/halvane/defaults.json" <<JSON
{"format": 1, "values": {${2:+$2, }"hasCompletedAppSetup": {"type": "bool", "value": true},
                         "browserExtensionConnectedFamilies": {"type": "strings", "value": ["chromium"]},
                         "hotKeyUseAIByDefault": {"type": "bool", "value": false}}}
JSON
  local_backend_start "$XDG_CONFIG_HOME/halvane/config.json" "$1/backend.log"
  pids+=("$backend_pid")
  walk_driver "$build/tools/main_window_walk/halvane_main_window_walk"
  sleep 2
  sign_up_new_account >/dev/null
  local s
  for _ in $(seq 100); do
    s=$(ask screen)
    [ "$s" = surface ] || [ "$s" = permissions ] && break
    sleep 0.1
  done
  echo "signed up; the main window shows: $(ask screen)"
  say quit
  exec 3>&-
  sleep 1
}
