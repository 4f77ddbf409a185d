#!/usr/bin/env bash
# Checks that no folder includes a folder above it, in quotes or in angle brackets. The folders
# from the bottom up; each may include those before it and nothing after it. songdata/ and
# playback/ include no Qt header.
set -euo pipefail
cd "$(dirname "$0")/.."

layers=(platform songdata playback grid res dialogs model editors app program)
failed=0
for ((i = 0; i < ${#layers[@]}; ++i)); do
    folder=${layers[i]}
    above=("${layers[@]:i+1}")
    if ((${#above[@]} == 0)); then
        continue
    fi
    pattern="^\s*#\s*include\s*[\"<]($(IFS='|'; echo "${above[*]}"))/"
    if grep -rnE --include='*.h' --include='*.cpp' "$pattern" "$folder"; then
        echo "$folder/ includes a folder above it (order: ${layers[*]})" >&2
        failed=1
    fi
done
for folder in songdata playback; do
    if grep -rnE --include='*.h' --include='*.cpp' '^\s*#\s*include\s*<Q' "$folder"; then
        echo "$folder/ includes a Qt header" >&2
        failed=1
    fi
done
exit $failed
