#!/usr/bin/env bash
# Installs what is missing, builds Vorrel twice (normal, and with AddressSanitizer +
# UndefinedBehaviorSanitizer), runs the whole suite in both, checks the format and the lint of
# the normal build's sources, then runs the thread tests under ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh

jobs=$(nproc)
run_suite() {
    local dir=$1 label=$2
    shift 2
    cmake -S . -B "$dir" -G Ninja -DVORREL_WERROR=ON "$@" >/dev/null
    cmake --build "$dir" -j "$jobs"
    if [[ -n $label ]]; then
        ctest --test-dir "$dir" --output-on-failure -j "$jobs" -L "$label"
    else
        ctest --test-dir "$dir" --output-on-failure -j "$jobs"
    fi
}

echo "== normal build" >&2
run_suite build "" -DCMAKE_BUILD_TYPE=RelWithDebInfo
echo "== format and lint" >&2
tools/lint.sh build
echo "== AddressSanitizer + UndefinedBehaviorSanitizer build" >&2
# Leaks are detected, also while the build lists the tests, minus the one of libdbus.
LSAN_OPTIONS=suppressions=$PWD/tests/support/lsan.supp \
    run_suite build-asan "" -DCMAKE_BUILD_TYPE=Debug -DVORREL_SANITIZE=address,undefined
echo "== ThreadSanitizer build (thread tests)" >&2
run_suite build-tsan thread -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORREL_SANITIZE=thread -DVORREL_GUI=OFF
