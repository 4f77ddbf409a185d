#!/usr/bin/env bash
# The display goes away under a program with unsaved work: on an X server of its own, the
# program restores the work an earlier session left (the start's question answered with Enter),
# the X server is killed, and the program ends with exit status 1, not a crash, leaving the
# work in a recovery copy of its own.
#   display_loss_test.sh BUILD_FOLDER
set -euo pipefail
build=$1
command -v Xvfb >/dev/null && command -v xdotool >/dev/null || exit 77

work=$(mktemp -d)
xvfb=
program=
cleanup() {
    [[ -n $program ]] && kill "$program" 2>/dev/null
    [[ -n $xvfb ]] && kill "$xvfb" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "display loss test: $*" >&2
    exit 1
}

# A portable copy, with the work of a session whose writer is gone.
folder=$work/vorrel
mkdir -p "$folder/recovery"
cp "$build/vorrel" "$build/startup.pat" "$folder/"
cp -r "$build/preset" "$folder/"
gone=$(sh -c 'echo $$')
: >"$folder/recovery/$gone-1.vrl"
printf '[RECOVERY]\nPATH=\nTITLE=新規\n' >"$folder/recovery/$gone-1.ini"

exec {displayfd}<> <(:)
Xvfb -displayfd "$displayfd" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
read -r -t 20 -u "$displayfd" number || fail "Xvfb did not start"
export DISPLAY=:$number

"$folder/vorrel" >"$work/program.log" 2>&1 &
program=$!
# Enter on every box named "Vorrel" (the title window, then the question) until the work is
# the program's own.
for _ in $(seq 100); do
    compgen -G "$folder/recovery/$program-*.vrl" >/dev/null && break
    for window in $(xdotool search --onlyvisible --name '^Vorrel$' 2>/dev/null); do
        xdotool key --window "$window" Return 2>/dev/null || true
    done
    sleep 0.2
done
compgen -G "$folder/recovery/$program-*.vrl" >/dev/null || fail "the work was not restored"

kill "$xvfb"
xvfb=
status=0
wait "$program" || status=$?
program=
[[ $status == 1 ]] || fail "exit status $status after the display went away: $(cat "$work/program.log")"
compgen -G "$folder/recovery/*.vrl" >/dev/null || fail "the recovery copy is gone"
