#!/usr/bin/env bash
# Renders every screen state of the gallery to build/screenshots/<name>-<light|dark>.png (offscreen: no display).
# Usage: scripts/gallery.sh [--only REGEX]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${HALVANE_BUILD_DIR:-build}
ninja -C "$build" -j3 halvane_gallery >/dev/null
out=$(realpath -m "${HALVANE_GALLERY_OUT:-$build/screenshots}")
mkdir -p "$out"
export XDG_CONFIG_HOME=$(mktemp -d) XDG_DATA_HOME=$(mktemp -d) XDG_RUNTIME_DIR=$(mktemp -d)
chmod 700 "$XDG_RUNTIME_DIR"
QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} "$build/tools/gallery/halvane_gallery" --out "$out" "$@"
