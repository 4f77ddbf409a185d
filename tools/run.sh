#!/usr/bin/env bash
# Installs what is missing, builds the program (only what it needs: tools/test.sh builds the
# tests and benchmarks) and starts it. Arguments go to the program as given, so a song named
# relative to the caller's folder is found there.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
"$repo/tools/install-deps.sh"
cmake -S "$repo" -B "$repo/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$repo/build" --target vorrel -j "$(nproc)"
exec "$repo/build/vorrel" "$@"
