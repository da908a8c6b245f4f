#!/usr/bin/env bash
# Builds the Debian package of Halvane in ./build-package (or $HALVANE_PACKAGE_BUILD_DIR): a Release build of what
# gets installed, without tests or benchmarks, packed by CPack. Prints the package's path; install it with
#   apt install ./build-package/halvane_<version>_<arch>.deb
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
build_dir=${HALVANE_PACKAGE_BUILD_DIR:-build-package}
# Paths written into installed files at configure time (the browser host manifests) name the package's own prefix.
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr -DHALVANE_BUILD_TESTS=OFF \
  -DHALVANE_BUILD_BENCH=OFF >/dev/null
cmake --build "$build_dir" -j "$(nproc)"
rm -f "$build_dir"/*.deb
(cd "$build_dir" && cpack -G DEB >/dev/null)
realpath "$build_dir"/*.deb
