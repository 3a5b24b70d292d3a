#!/usr/bin/env bash
# Builds the benchmarks optimised (preset "release", build/release) and runs them; each prints
# its own figures next to a reference measured in the same run.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
# The window benchmarks draw offscreen where no display is at hand.
if [[ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]]; then
    export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
fi
cmake --preset release >/dev/null
cmake --build "$root/build/release" -j2 --target vostrand_bench_vsb2vsa vostrand_bench_exchange \
    vostrand_bench_data_file vostrand_bench_polling vostrand_bench_data_server \
    vostrand_bench_sensor_list vostrand_bench_search vostrand_bench_recorders \
    vostrand_bench_file_open vostrand_bench_storage vostrand_bench_archive_merge \
    vostrand_bench_archive_download vostrand_bench_export \
    vostrand_bench_program_write vostrand_bench_panel vostrand_bench_panel_pages \
    vostrand_bench_publishing
"$root/build/release/bin/vostrand_bench_vsb2vsa"
"$root/build/release/bin/vostrand_bench_exchange"
"$root/build/release/bin/vostrand_bench_data_file"
"$root/build/release/bin/vostrand_bench_polling"
"$root/build/release/bin/vostrand_bench_data_server"
"$root/build/release/bin/vostrand_bench_sensor_list"
"$root/build/release/bin/vostrand_bench_search"
"$root/build/release/bin/vostrand_bench_recorders"
"$root/build/release/bin/vostrand_bench_file_open"
"$root/build/release/bin/vostrand_bench_storage"
"$root/build/release/bin/vostrand_bench_archive_merge"
"$root/build/release/bin/vostrand_bench_archive_download"
"$root/build/release/bin/vostrand_bench_export"
"$root/build/release/bin/vostrand_bench_program_write"
"$root/build/release/bin/vostrand_bench_panel"
"$root/build/release/bin/vostrand_bench_panel_pages"
"$root/build/release/bin/vostrand_bench_publishing"
