#!/usr/bin/env bash
# Keeps the look and the lint as they are: fails when a source differs from what clang-format
# makes of it (.clang-format) or when clang-tidy finds anything (.clang-tidy) in the project's
# own sources. Usage: tools/lint.sh BUILD_DIR (a configured build with compile_commands.json).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:?usage: tools/lint.sh BUILD_DIR}
jobs=$(nproc)

echo "== clang-format" >&2
git ls-files -- '*.h' '*.cpp' | xargs -P "$jobs" -n 20 clang-format --dry-run --Werror

echo "== clang-tidy" >&2
# The libraries and the program; tests, benchmarks and fuzz targets are held to the format only.
sources="^$PWD/(platform|songdata|playback|grid|res|dialogs|model|editors|app|program)/"
log=$(mktemp)
trap 'rm -f "$log"' EXIT
if ! run-clang-tidy -p "$build" -j "$jobs" -quiet "$sources" >"$log" 2>&1; then
    grep -E 'warning:|error:' -A3 "$log" >&2 || cat "$log" >&2
    exit 1
fi
