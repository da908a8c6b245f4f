#!/usr/bin/env bash
# The benches' namespace (bench_namespace in scripts/virtual_desktop.sh) keeps /tmp in view, so a checkout or build
# that lives there is still there inside it, while its X server's socket and lock stay out of the shared /tmp. Exits
# 77 (skipped) where no such namespace can be made (needs root) or Xvfb and openbox are missing.
# Usage: bench_namespace_test.sh SOURCE-DIR
set -euo pipefail
source_dir=$(realpath "$1")

if [ "${2:-}" != --inside ]; then
  for tool in Xvfb openbox xdpyinfo unshare; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
  done
  if ! unshare --pid --fork --mount-proc --mount --net -- true 2>/dev/null; then
    echo "SKIP: no private namespaces can be made here (unshare)"
    exit 77
  fi
  # What lies under /tmp outside: a stand-in for a checkout there, and the place where the two sides meet.
  outside=$(mktemp -d /tmp/halvane-bench-namespace.XXXXXX)
  trap 'rm -rf "$outside"' EXIT
  echo checkout >"$outside/marker"
  number=171
  while [ -e "/tmp/.X$number-lock" ] || [ -e "/tmp/.X11-unix/X$number" ]; do number=$((number + 1)); done
  HALVANE_TEST_OUTSIDE=$outside bash "$0" "$source_dir" --inside ":$number" &
  inside=$!
  failures=0
  # While the namespace's X server runs, the shared /tmp holds neither its socket nor its lock.
  for _ in $(seq 300); do
    [ -e "$outside/up" ] || [ -e "$outside/done" ] && break
    sleep 0.1
  done
  if [ -e "$outside/up" ]; then
    for leak in "/tmp/.X11-unix/X$number" "/tmp/.X$number-lock"; do
      if [ -e "$leak" ]; then echo "FAIL $leak is in the shared /tmp"; failures=$((failures + 1)); fi
    done
    ((failures)) || echo "ok   the shared /tmp holds nothing of the namespace's X server"
  else
    echo "FAIL the namespace's X server never came up"
    failures=$((failures + 1))
  fi
  touch "$outside/checked"
  wait "$inside" || failures=$((failures + 1))
  exit $((failures > 0))
fi

source "$source_dir/scripts/virtual_desktop.sh"
bench_namespace "$0" "$@"
failures=0
check "a folder under /tmp made outside is still in view" grep -qx checkout "$HALVANE_TEST_OUTSIDE/marker"
check "the checkout is still in view" test -f "$source_dir/scripts/virtual_desktop.sh"
desktop_folders
desktop_start "$3"
answers() { xdpyinfo -display "$1" >/dev/null 2>&1; }
check "the X server answers" answers "$3"
check "its socket is in the namespace's own folder" test -S "/tmp/.X11-unix/X${3#:}"
touch "$HALVANE_TEST_OUTSIDE/up"
for _ in $(seq 300); do [ -e "$HALVANE_TEST_OUTSIDE/checked" ] && break; sleep 0.1; done
touch "$HALVANE_TEST_OUTSIDE/done"
exit $((failures > 0))
