#!/usr/bin/env bash
# Makes src/ui/common/resources/diver-loading.gif: our own looping diver, drawn frame by frame with QPainter
# (diver_frames.cpp) and put together by ImageMagick (50 ms a frame, looping forever).
# Usage: tools/diver_gif/make_diver_gif.sh   (from the repository, with a configured build/)
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${HALVANE_BUILD_DIR:-build}
ninja -C "$build" -j3 halvane_diver_frames >/dev/null
frames=$(mktemp -d)
trap 'rm -rf "$frames"' EXIT
"$build/tools/diver_gif/halvane_diver_frames" "$frames"
out=src/ui/common/resources/diver-loading.gif
mkdir -p "$(dirname "$out")"
convert -delay 5 -loop 0 "$frames"/frame-*.png +dither -colors 96 -layers Optimize "$out"
echo "$out: $(du -h "$out" | cut -f1)"
