#!/usr/bin/env bash
# Takes the README's screenshot: the main window after a run against a loopback storefront,
# drawn by a real X server (Xvfb) with the fonts the install script brings.
#   bash scripts/screenshot.sh [OUT.png]     (default docs/screenshot.png)
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-docs/screenshot.png}

bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target screenshot_driver
mkdir -p "$(dirname "$out")"
unset QT_QPA_PLATFORM
xvfb-run -a -s "-screen 0 1024x768x24" env QT_QPA_PLATFORM=xcb \
  ./build/tests/ui/screenshot_driver "$out"
echo "wrote $out"
