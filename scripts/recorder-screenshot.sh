#!/usr/bin/env bash
# Builds the recorder picture tool and saves two pictures of the main window with a live
# recorder over the demo plant, on a virtual display: after some passes, then zoomed with the
# mouse and fed on (the zoom stays).
#   scripts/recorder-screenshot.sh [FIRST] [ZOOMED]   (default build/recorder*.png)
# PASSES=N waits for N passes before the first picture (default 60).
set -euo pipefail
cd "$(dirname "$0")/.."

first=${1:-build/recorder.png}
zoomed=${2:-build/recorder-zoomed.png}
passes=${PASSES:-60}
scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release --target vostrand-recorder-shot vostrand_lib
mkdir -p "$(dirname "$first")" "$(dirname "$zoomed")"
xvfb-run -a -s "-screen 0 1400x900x24" \
  build/release/bin/vostrand-recorder-shot "$first" "$zoomed" "$passes"
