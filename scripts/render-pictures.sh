#!/usr/bin/env bash
# Renders the SVG masters in ui/resources/ to the PNGs the program ships (ui/pictures/, at 1x and
# 2x) and to the desktop icon sizes (app/desktop/icons/). Run it after changing a master.
set -euo pipefail
cd "$(dirname "$0")/.."

tool=$(mktemp -d)/render_pictures
trap 'rm -rf "$(dirname "$tool")"' EXIT
# shellcheck disable=SC2046
g++ -std=c++20 -fPIC -o "$tool" scripts/render_pictures.cpp $(pkg-config --cflags --libs Qt6Gui)
export QT_QPA_PLATFORM=offscreen

render() { # name width height
  "$tool" "ui/resources/$1.svg" "ui/pictures/$1.png" "$2" "$3"
  "$tool" "ui/resources/$1.svg" "ui/pictures/$1@2x.png" $(($2 * 2)) $(($3 * 2))
}
mkdir -p ui/pictures
for icon in close save open about help share start abort changes tallyglass; do
  render "$icon" 32 32
done
render browser 20 20
render back 20 20
render forward 20 20
render logo 199 88
render share-facebook 100 39
render share-twitter 100 41
render about-product 400 354

for size in 48 256; do
  "$tool" ui/resources/tallyglass.svg "app/desktop/icons/tallyglass-$size.png" "$size" "$size"
done
