#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang and runs each for the given number of
# seconds (default 60), starting from its seeds in fuzz/seeds and keeping what it learns in
# fuzz-corpus/. A finding stops that target; its input is left in fuzz-build/findings/ and the
# script goes on with the next target, failing at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
tools/install-deps.sh

cmake -S fuzz -B fuzz-build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build fuzz-build -j "$(nproc)"
mkdir -p fuzz-build/findings
# The targets' scratch files go to memory when it can hold them: the settings file and the
# command line save through fsync, which on a disk slows them down many times.
if [[ -d /dev/shm && -w /dev/shm ]]; then
    export TMPDIR=/dev/shm
fi

failed=()
# run_target NAME MAX_LEN SEED_FOLDER...
run_target() {
    local target=$1 max_len=$2
    shift 2
    local corpus=fuzz-corpus/$target
    mkdir -p "$corpus"
    echo "== fuzz_$target for ${seconds} s" >&2
    fuzz-build/fuzz_$target -max_total_time="$seconds" -max_len="$max_len" -timeout=10 \
        -print_final_stats=1 -artifact_prefix="fuzz-build/findings/$target-" "$corpus" "$@" ||
        failed+=("$target")
}

run_target pattern 16384 fuzz/seeds/pattern
run_target document 16384 fuzz/seeds/document
# Past the 64 KiB buffer of a file archive, so reads cross its refills.
run_target file 262144 fuzz/seeds/file fuzz/seeds/document fuzz/seeds/pattern
run_target midifile 65536 fuzz/seeds/midifile
run_target cp932 4096 fuzz/seeds/cp932
run_target inifile 16384 fuzz/seeds/inifile
run_target commandline 16384 fuzz/seeds/commandline

if ((${#failed[@]} > 0)); then
    echo "== findings in: ${failed[*]} (see fuzz-build/findings/)" >&2
    exit 1
fi
