#!/usr/bin/env bash
# Remakes the README's screenshots (docs/screenshots/*.png) from the real windows on the sample
# reader, on a virtual X display, so that they stay current: scripts/screenshots.sh
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUIREBAY_TESTS=OFF \
  -DQUIREBAY_SCREENSHOTS=ON
cmake --build build/release --target quirebay_screenshots
mkdir -p docs/screenshots
QT_QPA_PLATFORM=xcb xvfb-run --auto-servernum --server-args="-screen 0 1280x1024x24" \
  build/release/tools/screenshots/quirebay_screenshots docs/screenshots
