#!/usr/bin/env bash
# Installs what is needed, then builds each configuration once and runs the tests on it:
#   1. the whole suite, optimised, under AddressSanitizer and UndefinedBehaviorSanitizer
#      (preset "ci", warnings as errors);
#   2. the threaded suites (links and the Bus, polling, the data server and its clients, the
#      recorders' fills, the database writer, the broker publisher, the windows' flows) under
#      ThreadSanitizer (preset "tsan");
#   3. every fuzz target for a short run (preset "fuzz": clang, the parsers' rooms only).
# After the first it packages that build as a .deb and checks what the package holds.
# Benchmarks are not built here (scripts/bench.sh). Prints how long each step took.
# The next configuration compiles at the lowest priority while a suite runs: the suites spend
# much of their time waiting on sockets, processes and time-outs, and take a core back at once.
# Usage: scripts/test.sh [FUZZ_SECONDS_PER_TARGET]   (0 skips fuzzing)
set -euo pipefail
cd "$(dirname "$0")/.."

fuzz_seconds=${1:-5}
started=$SECONDS
step_started=$SECONDS
logs="$(mktemp -d)"
trap 'kill $(jobs -p) 2>/dev/null; rm -rf "$logs"' EXIT

step_done() {
    echo "== $1: $(((SECONDS - step_started) / 60)) min $(((SECONDS - step_started) % 60)) s"
    step_started=$SECONDS
}

# Starts `cmake --build ARGS...` where it takes only the cores nothing else wants, its output
# kept in logs/NAME.
build_behind() {
    local name=$1
    shift
    chrt --idle 0 nice -n 19 cmake --build "$@" >"$logs/$name" 2>&1 &
    echo $! >"$logs/$name.pid"
}

# Waits for a build started by build_behind; prints its output if it failed.
build_finish() {
    local name=$1
    if ! wait "$(cat "$logs/$name.pid")"; then
        tail -n 80 "$logs/$name"
        echo "== build ($name) failed"
        exit 1
    fi
}

scripts/install-deps.sh
step_done "packages"

cmake --preset ci
cmake --build --preset ci
step_done "build (ci)"

tsan_suites=(comm acquisition network recorders storage publishing ui)
cmake --preset tsan >/dev/null
tsan_targets=(vostrandnet vostrand_lib vostrand-sim)
for suite in "${tsan_suites[@]}"; do tsan_targets+=("vostrand_${suite}_tests"); done
build_behind tsan --preset tsan --target "${tsan_targets[@]}"

ctest --preset ci -j "$(nproc)"
step_done "tests (ci)"

# The Debian package made from the build just tested: its files, dependencies and maintainer
# scripts are checked; nothing is compiled again (scripts/package.sh makes the release one).
scripts/package.sh build/ci
step_done "package (ci)"

build_finish tsan
step_done "build (tsan), the rest of it"
if [[ "$fuzz_seconds" != 0 ]]; then
  cmake --preset fuzz >/dev/null
  build_behind fuzz --preset fuzz -j2
fi
# Any report of ThreadSanitizer fails the run; what it cannot see inside Qt and glib is in
# tests/tsan.supp.
export TSAN_OPTIONS="suppressions=$PWD/tests/tsan.supp halt_on_error=1"
# Qt starts child processes with clone(CLONE_VM | CLONE_VFORK); this compiler's ThreadSanitizer
# takes that for a fork inside its own address space and from then on ignores the parent and
# dies at its next thread. Tests that start the program, a database server or an MQTT broker as
# a process run in the other builds.
tsan_skip="MainWindowProgram.*:PanelAndVerbsTest.*:*/Postgres:MqttBroker*"
for suite in "${tsan_suites[@]}"; do
  QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8 "build/tsan/bin/vostrand_${suite}_tests" \
    --gtest_brief=1 --gtest_filter="-${tsan_skip}"
done
unset TSAN_OPTIONS
step_done "tests (tsan)"

if [[ "$fuzz_seconds" != 0 ]]; then
  build_finish fuzz
  scripts/fuzz.sh "$fuzz_seconds"
  step_done "fuzzing"
fi

total=$((SECONDS - started))
echo "== all tests passed in $((total / 60)) min $((total % 60)) s"
