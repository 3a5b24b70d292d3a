#!/usr/bin/env bash
# Builds the program and saves a picture of its main window polling the simulated plant with a
# live recorder, on a virtual display; then zooms the recorder with the mouse and saves a
# second picture a few passes later (the zoom stays).
#   scripts/screenshot.sh [FILE [ZOOMED]]   (default build/screenshot.png, build/screenshot-zoomed.png)
# SCALE=2 draws it at double scale; PASSES=N waits for N polling passes (default 20).
set -euo pipefail
cd "$(dirname "$0")/.."

file=${1:-build/screenshot.png}
zoomed=${2:-${file%.png}-zoomed.png}
scale=${SCALE:-1}
passes=${PASSES:-20}
scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release --target vostrandnet vostrand_lib
width=$((1400 * scale))
height=$((900 * scale))
QT_SCALE_FACTOR=$scale xvfb-run -a -s "-screen 0 ${width}x${height}x24" \
  build/release/bin/vostrandnet --demo --screenshot "$file" --screenshot-after "$passes" \
  --screenshot-zoomed "$zoomed"
