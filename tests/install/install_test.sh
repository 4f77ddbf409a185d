#!/usr/bin/env bash
# Installs the build into a temporary prefix and uses it as an installed program is used: the
# desktop files validate, the desktop entry starts this copy, .pat files are ours and GIMP's
# patterns GIMP's, the .deb builds with its dependencies and passes lintian, and a user who
# cannot write the installed folders exports a song, finds the presets, keeps settings, recent
# files and presets of their own in their XDG folders, and writes nothing into the installed
# folders.
#   install_test.sh BUILD_FOLDER INSTALLED_PROGRAM_TEST
set -euo pipefail
build=$1
program_test=$2

work=$(mktemp -d)
trap 'chmod -R u+w "$work"; rm -rf "$work"' EXIT
prefix=$work/prefix
fail() {
    echo "install test: $*" >&2
    exit 1
}

cmake --install "$build" --prefix "$prefix" >/dev/null 2>&1 || fail "cmake --install failed"
share=$prefix/share
for file in bin/vorrel share/vorrel/startup.pat share/vorrel/preset/"01 8 Beat.pat" \
    share/applications/org.vorrel.Vorrel.desktop share/metainfo/org.vorrel.Vorrel.metainfo.xml \
    share/icons/hicolor/scalable/apps/org.vorrel.Vorrel.svg share/man/man1/vorrel.1.gz \
    share/mime/packages/org.vorrel.Vorrel.xml share/doc/vorrel/copyright \
    share/doc/vorrel/changelog.gz; do
    [[ -f $prefix/$file ]] || fail "$file is not installed"
done

entry=$share/applications/org.vorrel.Vorrel.desktop
desktop-file-validate "$entry"
# Outside /usr the menu starts this copy by its full path, whatever is first on PATH.
grep -qxF "Exec=\"$prefix/bin/vorrel\" %f" "$entry" ||
    fail "the desktop entry does not start $prefix/bin/vorrel"
appstreamcli validate --no-net "$share/metainfo/org.vorrel.Vorrel.metainfo.xml" >/dev/null ||
    fail "the AppStream metainfo does not validate"
# The prefix's MIME database (made by the install) knows both file kinds.
grep -q ':application/x-vorrel-song:\*\.vrl$' "$share/mime/globs2" || fail "no MIME type for *.vrl"
grep -q ':application/x-vorrel-pattern:\*\.pat$' "$share/mime/globs2" || fail "no MIME type for *.pat"
# A preset (an empty pattern's 213 bytes) is ours, a GIMP pattern ("GPAT" at offset 20) stays
# GIMP's, both named .pat.
{ printf '\0\0\0\0\x0cDrum Pattern\x10\0\0\0'; head -c 192 /dev/zero; } >"$work/groove.pat"
{ printf '\0\0\0\x1d\0\0\0\x01\0\0\0\x01\0\0\0\x01\0\0\0\x03GPATx\0'; printf '\x80\x80\x80'; } >"$work/gimp.pat"
content_type() {
    XDG_DATA_DIRS="$share:/usr/share" XDG_DATA_HOME="$work/no-data" \
        gio info -a standard::content-type "$1" | sed -n 's/^ *standard::content-type: //p'
}
[[ $(content_type "$work/groove.pat") == application/x-vorrel-pattern ]] ||
    fail "a preset is $(content_type "$work/groove.pat"), not application/x-vorrel-pattern"
[[ $(content_type "$work/gimp.pat") == image/x-gimp-pat ]] ||
    fail "a GIMP pattern is $(content_type "$work/gimp.pat"), not image/x-gimp-pat"
man -l "$share/man/man1/vorrel.1.gz" 2>&1 >/dev/null | (! grep .) || fail "the manual page has errors"

cpack --config "$build/CPackConfig.cmake" -B "$work/package" >/dev/null 2>&1 || fail "cpack failed"
deb=$(echo "$work"/package/vorrel_*.deb)
[[ $(dpkg-deb -f "$deb" Depends) == *libqt6widgets6* ]] || fail "the .deb does not depend on Qt"
[[ $(dpkg-deb -c "$deb") == *" ./usr/bin/vorrel"$'\n'* ]] || fail "the .deb holds no /usr/bin/vorrel"
# Under /usr the desktop entry starts the program by its name.
dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/applications/org.vorrel.Vorrel.desktop |
    grep -qx 'Exec=vorrel %f' || fail "the packaged desktop entry does not start vorrel"
lintian --fail-on error,warning "$deb" >"$work/lintian.txt" 2>&1 || {
    cat "$work/lintian.txt" >&2
    fail "lintian finds fault with the .deb"
}

# From here on the installed folders cannot be written, and the program runs as a user with a
# home of its own: as root, which writes everything, as nobody.
listing() { (cd "$prefix" && find . -printf '%p %s %T@\n' | sort); }
installed=$(listing)
chmod -R a-w "$prefix"
home=$work/home
mkdir -p "$home/runtime" "$work/bin"
chmod 700 "$home/runtime"
cp "$program_test" "$work/bin/"
chmod 755 "$work"
as_user=()
if [[ $(id -u) -eq 0 ]]; then
    chown -R nobody "$home"
    as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
fi
run() {
    "${as_user[@]}" env HOME="$home" XDG_CONFIG_HOME="$home/.config" \
        XDG_DATA_HOME="$home/.local/share" XDG_RUNTIME_DIR="$home/runtime" TMPDIR="$home" \
        QT_QPA_PLATFORM=offscreen "$@"
}

[[ $(run "$prefix/bin/vorrel" --version) == "vorrel "* ]] || fail "--version"
# A fresh song as the program saves it (its 60 bytes), exported to MIDI.
printf '%b' '\x09\0\0\0\x31\0\0\0\x33\0\0\0\x2E\0\0\0\x2A\0\0\0\x32\0\0\0\x30\0\0\0' \
    '\x26\0\0\0\x29\0\0\0\x24\0\0\0\0\0\0\0\x78\0\0\0\x7F\0\0\0\x43\0\0\0\0\0\0\0' >"$home/song.vrl"
chmod a+r "$home/song.vrl"
run "$prefix/bin/vorrel" --export-midi "$home/song.vrl" "$home/song.mid" ||
    fail "the installed program cannot export MIDI"
[[ $(head -c 4 "$home/song.mid") == MThd ]] || fail "the export is no MIDI file"
status=0
run "$prefix/bin/vorrel" --bogus 2>/dev/null || status=$?
((status == 2)) || fail "an unknown option gave exit status $status, not 2"

run env VORREL_INSTALLED_PROGRAM="$prefix/bin/vorrel" "$work/bin/$(basename "$program_test")" \
    --gtest_brief=1 || fail "the installed program failed as its user works it"

[[ $(listing) == "$installed" ]] || fail "something was written into the installed folders"
echo "install test: passed"
