#!/usr/bin/env bash
# Installs the Debian packages Vorrel needs to build, run, test and benchmark.
# Only packages that are missing are installed; this is the one place that lists them.
set -euo pipefail

packages=(
  # build
  cmake ninja-build g++ pkg-config clang libclang-rt-14-dev
  # GUI
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev libgl-dev fonts-ipafont-gothic
  qt6-translations-l10n
  # sound
  # (librtmidi-dev brings the JACK client headers, of either JACK)
  libfluidsynth-dev fluid-soundfont-gm timgm6mb-soundfont librtmidi-dev libasound2-dev libsndfile1-dev
  libpulse-dev
  # real-time scheduling through rtkit (sd-bus)
  libsystemd-dev
  # tests and benchmarks; the format and lint checks
  libgtest-dev googletest libgmock-dev libbenchmark-dev clang-format clang-tidy
  # the JACK benchmark: a JACK server (dummy driver) and FluidSynth's own player beside ours
  jackd2 fluidsynth
  # end-to-end checks with other software
  xvfb xauth xdotool timidity python3-mido
  # installing and packaging: the desktop files' validators, the MIME database and a reader of
  # it (gio), the manual page reader, the .deb's dependencies (dpkg-shlibdeps) and its checker
  desktop-file-utils appstream shared-mime-info libglib2.0-bin man-db dpkg-dev lintian
)

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done

if ((${#missing[@]} == 0)); then
  exit 0
fi

sudo_cmd=()
if [[ $(id -u) -ne 0 ]]; then
  sudo_cmd=(sudo)
fi

echo "Installing: ${missing[*]}" >&2
# jackd2 asks whether JACK may have real-time priority; the answer is given here (no: the
# benchmark's server needs none), and nothing asks anything (sudo drops the environment, so the
# front end is named in the command).
echo "jackd2 jackd/tweak_rt_limits boolean false" | "${sudo_cmd[@]}" debconf-set-selections
# Another apt-get or an unattended upgrade may hold the package locks: wait for it (up to ten
# minutes) instead of failing at once.
apt_get=("${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600)
"${apt_get[@]}" update -qq
"${apt_get[@]}" install -y -qq --no-install-recommends "${missing[@]}"
