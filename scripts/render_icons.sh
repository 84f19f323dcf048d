#!/bin/sh
# Renders icons/32x32.png, 128x128.png and 128x128@2x.png from the icon drawn in code.
set -e
root=$(cd "$(dirname "$0")/.." && pwd)
tool=$(mktemp)
trap 'rm -f "$tool"' EXIT
g++ -std=c++20 -O1 -I"$root/src" "$root/scripts/render_icons.cpp" "$root/src/desktop/app_icon.cpp" \
  $(pkg-config --cflags --libs gdk-pixbuf-2.0) -o "$tool"
mkdir -p "$root/icons"
"$tool" "$root/icons"
