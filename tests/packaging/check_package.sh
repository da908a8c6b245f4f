#!/usr/bin/env bash
# Builds the Debian package from an already built tree and checks it: every file the install rules promise
# (package-files.txt, relative to /usr unless absolute), nothing outside /usr and /etc, the control fields a package manager needs,
# library dependencies found by dpkg-shlibdeps, and nothing of the tests or benchmarks.
# Usage: check_package.sh BUILD_DIR OUT_DIR
set -euo pipefail
build=$1
out=$2
rm -rf "$out"
cpack --config "$build/CPackConfig.cmake" -B "$out" >"$out.log" 2>&1 || { cat "$out.log"; exit 1; }
debs=("$out"/*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { echo "FAIL expected one .deb in $out"; exit 1; }
deb=${debs[0]}
echo "package $deb"

failures=0
fail() { echo "FAIL $*"; failures=$((failures + 1)); }
listing=$(dpkg-deb -c "$deb" | awk '{print $NF}')

while IFS= read -r file; do
  [ -n "$file" ] || continue
  # Relative names are under /usr; absolute ones (the browsers' own folders) stand as they are.
  case $file in /*) path=$file ;; *) path=/usr/$file ;; esac
  grep -qxF ".$path" <<<"$listing" && echo "ok   $path" || fail "missing $path"
done <"$build/package-files.txt"

while IFS= read -r path; do
  # /etc holds what browsers read system-wide (their native-messaging host folders).
  case $path in
  ./usr/* | ./etc/* | ./) ;;
  *) fail "outside /usr and /etc: $path" ;;
  esac
  case $path in *_tests | *_bench | *gallery* | *walk*) fail "test or tool program packaged: $path" ;; esac
done <<<"$listing"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = halvane ] || fail "Package is '$(field Package)'"
for f in Version Maintainer Section Priority Description Architecture; do
  [ -n "$(field "$f")" ] || fail "no $f field"
done
depends=$(field Depends)
# Linked libraries come from dpkg-shlibdeps (the audio module's too); the driver and font are loaded at run time and
# named by hand.
for dep in libqt6widgets6 libqt6multimedia6 libqt6keychain1 libqt6sql6-sqlite libsecret-1-0 fonts-material-design-icons-iconfont; do
  grep -qE "(^|, )$dep( |,|$)" <<<"$depends" && echo "ok   Depends: $dep" || fail "Depends lacks $dep: $depends"
done
# Every file under /etc is a conffile, and the description names browser steering.
conffiles=$(dpkg-deb -I "$deb" conffiles 2>/dev/null || true)
while read -r path; do
  case $path in
  ./etc/*[!/]) grep -qxF "${path#.}" <<<"$conffiles" && echo "ok   conffile ${path#.}" || fail "not a conffile: ${path#.}" ;;
  esac
done <<<"$listing"
grep -q "steers browser tabs" <<<"$(field Description)" && echo "ok   Description names browser steering" ||
  fail "Description does not name browser steering"
((failures == 0)) || exit 1
