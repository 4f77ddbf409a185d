#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang and runs each for the given number of
# seconds (default 60), starting from fuzz/seeds and keeping what it learns in fuzz-corpus/.
# A finding stops the script; its input is left in fuzz-build/findings/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
tools/install-deps.sh

cmake -S fuzz -B fuzz-build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build fuzz-build -j "$(nproc)"
mkdir -p fuzz-build/findings

for target in pattern document; do
    corpus=fuzz-corpus/$target
    mkdir -p "$corpus"
    echo "== fuzz_$target for ${seconds} s" >&2
    fuzz-build/fuzz_$target -max_total_time="$seconds" -max_len=16384 -timeout=10 \
        -print_final_stats=1 -artifact_prefix="fuzz-build/findings/$target-" \
        "$corpus" "fuzz/seeds/$target"
done
