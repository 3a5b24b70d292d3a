#!/usr/bin/env bash
# Builds the libFuzzer targets (preset "fuzz", build/fuzz: the targets and the libraries they
# feed, nothing of the user interface) and runs each for SECONDS seconds (default 20), starting
# from the seeds in fuzz/corpus/. Naming targets runs only those.
# Exits non-zero on any crash, leak, sanitizer report or time-out; the failing input is kept
# in build/fuzz/artifacts/.
# Usage: scripts/fuzz.sh [SECONDS [TARGET...]]
set -euo pipefail

seconds="${1:-20}"
shift || true
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build/fuzz"
targets=(
  fuzz_vsb2vsa fuzz_modbus_ascii fuzz_modbus_tcp
  fuzz_modbus_replies fuzz_maker_replies fuzz_channel_values
  fuzz_data_server_replies fuzz_server_tick fuzz_server_device_list fuzz_command_line
  fuzz_data_line_reader fuzz_data_line_list fuzz_math_parser fuzz_data_file fuzz_view_companion
  fuzz_config_store fuzz_language_file fuzz_sensor_names_file
  fuzz_text_archive fuzz_reader_csv fuzz_table_csv
)
if [[ $# -gt 0 ]]; then
  targets=("$@")
fi

cd "$root"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j2

# The targets write their inputs to files: keep that off the disk when memory can hold it.
if [[ -d /dev/shm && -w /dev/shm ]]; then
    export TMPDIR=/dev/shm
fi
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$build/artifacts"

# One target per core at a time; each keeps its log and its verdict in the work folder.
run_target() {
    local target=$1 corpus="$work/$1" log="$work/$1.log"
    mkdir -p "$corpus"
    cp "$root/fuzz/corpus/$target/"* "$corpus/" 2>/dev/null || true
    if "$build/bin/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -artifact_prefix="$build/artifacts/$target-" "$corpus" >"$log" 2>&1; then
        echo ok >"$work/$target.verdict"
    else
        echo failed >"$work/$target.verdict"
    fi
}

running=0
for target in "${targets[@]}"; do
    if ((running >= $(nproc))); then
        wait -n || true
        running=$((running - 1))
    fi
    run_target "$target" &
    running=$((running + 1))
done
wait

status=0
for target in "${targets[@]}"; do
    log="$work/$target.log"
    if [[ "$(cat "$work/$target.verdict" 2>/dev/null)" == ok ]]; then
        echo "$target: ok, $(grep -o 'Done [0-9]* runs in [0-9]* second(s)' "$log" || echo 'no summary')"
    else
        echo "$target: FAILED"
        tail -n 40 "$log"
        status=1
    fi
done
exit "$status"
