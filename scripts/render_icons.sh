#!/usr/bin/env bash
# Renders the application icon's PNG sizes from its SVG (rsvg-convert, Debian's librsvg2-bin). The PNGs are
# committed; run this again after changing the SVG.
set -euo pipefail
cd "$(dirname "$0")/../data/icons/hicolor"
for size in 16 24 32 48 64 128 256; do
  mkdir -p "${size}x${size}/apps"
  rsvg-convert --width "$size" --height "$size" --keep-aspect-ratio scalable/apps/halvane.svg \
    --output "${size}x${size}/apps/halvane.png"
done
