#!/usr/bin/env bash
# The window asked for where the window system cannot start: one line in the program's words
# and exit code 1, never Qt's own text and abort.
#   no_display_test.sh PROGRAM
set -uo pipefail
program=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
expected="vorrel: 画面（ディスプレイ）に接続できないため、ウィンドウを開けません。書き出しと演奏はウィンドウなしでもできます（vorrel --help）。"
failed=0
# Each case: a name, then the environment and arguments of the start.
while IFS='|' read -r name start; do
    read -ra words <<<"$start"
    (cd "$work" && env -u DISPLAY -u WAYLAND_DISPLAY XDG_RUNTIME_DIR="$work" "${words[@]}") \
        >"$work/out" 2>"$work/err"
    status=$?
    if ((status != 1)) || [[ $(cat "$work/err") != "$expected" ]] || [[ -s $work/out ]]; then
        echo "no display test: $name: exit code $status, said:" >&2
        cat "$work/err" >&2
        failed=1
    fi
done <<CASES
no display at all|QT_QPA_PLATFORM=xcb $program
a display that does not answer|QT_QPA_PLATFORM=xcb DISPLAY=:64999 $program
the window system's option|QT_QPA_PLATFORM=offscreen $program -platform xcb
no Wayland plugin or compositor|QT_QPA_PLATFORM=wayland $program
CASES
exit $failed
