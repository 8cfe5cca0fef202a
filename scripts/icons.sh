#!/usr/bin/env bash
# Draws the application's icon at the desktop's hicolor sizes from its SVG
# (Resources/AppIcon/quorvel-desktop.svg), into Resources/AppIcon/hicolor/. Run it after the
# SVG changes and commit the pictures; the build only reads them. Needs rsvg-convert
# (librsvg2-bin, which scripts/setup.sh installs).
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
icon=$here/Resources/AppIcon
for size in 16 22 24 32 48 64 128 256 512; do
  mkdir -p "$icon/hicolor/${size}x${size}/apps"
  rsvg-convert --width "$size" --height "$size" "$icon/quorvel-desktop.svg" \
    --output "$icon/hicolor/${size}x${size}/apps/quorvel-desktop.png"
done
