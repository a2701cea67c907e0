#!/usr/bin/env bash
# Installs the Debian packages the runtime needs. Usage:
#   scripts/install-deps.sh          building, testing and running (scripts/test.sh)
#   scripts/install-deps.sh play     building vesk-game and the game-data builder, and playing (scripts/play.sh)
# Quick when everything is already present: one dpkg query, and apt-get only for what is missing.
set -euo pipefail

PLAY_PACKAGES=(
  # build
  cmake ninja-build pkg-config g++
  # platform kit
  libsdl2-dev libpixman-1-dev libpng-dev libjpeg62-turbo-dev libtiff-dev zlib1g-dev
  libfreetype-dev libfontconfig-dev
  # sound: decoders, resampler, MIDI synthesiser and its General MIDI soundfont
  libvorbis-dev libopusfile-dev libmpg123-dev libsndfile1-dev libspeexdsp-dev
  libfluidsynth-dev timgm6mb-soundfont
  # download job
  libcurl4-openssl-dev libminizip-dev
  # movies
  libavformat-dev libavcodec-dev libswscale-dev libswresample-dev libavutil-dev
  # fonts the alias table resolves to
  fonts-ipafont-gothic fonts-noto-cjk fonts-liberation2 fonts-dejavu-core
  # the game-data builder, which makes the sample game
  nlohmann-json3-dev
)

TEST_PACKAGES=(
  # sanitizer and fuzz trees, and the faster linker
  clang-14 libclang-rt-14-dev llvm-14 lld
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth lua5.4
  # the window tests read the X server directly
  libx11-dev
  # sound files made by outside encoders in the audio tests
  vorbis-tools opus-tools lame
)

case "${1:-all}" in
  play) wanted=("${PLAY_PACKAGES[@]}") ;;
  all) wanted=("${PLAY_PACKAGES[@]}" "${TEST_PACKAGES[@]}") ;;
  *) echo "usage: $0 [play|all]" >&2; exit 2 ;;
esac

# One query for every package, read by the shell itself: those dpkg does not
# know print nothing. (A grep per package cost a process each: 1 s and more on
# a loaded machine.)
declare -A have=()
while read -r package status; do
  [ "$status" != "install ok installed" ] || have[$package]=1
done < <(dpkg-query -W -f='${Package} ${Status}\n' "${wanted[@]}" 2>/dev/null || true)
missing=()
for p in "${wanted[@]}"; do
  [ -n "${have[$p]:-}" ] || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

command_line="apt-get install ${missing[*]}"
SUDO=()
if [ "$EUID" -ne 0 ]; then
  if ! command -v sudo >/dev/null; then
    echo "install-deps: these Debian packages are missing: ${missing[*]}" >&2
    echo "install-deps: install them as root, then run this again: su -c '$command_line'" >&2
    exit 1
  fi
  SUDO=(sudo)
  command_line="sudo $command_line"
fi
echo "install-deps: installing ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
if ! "${SUDO[@]}" apt-get update -qq || ! "${SUDO[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"; then
  echo "install-deps: these Debian packages could not be installed: ${missing[*]}" >&2
  echo "install-deps: install them with: $command_line" >&2
  exit 1
fi
