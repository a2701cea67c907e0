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

# One query for every package: those dpkg does not know print nothing.
installed="$(dpkg-query -W -f='${Package} ${Status}\n' "${wanted[@]}" 2>/dev/null | awk '/ install ok installed$/ { print $1 }' || true)"
missing=()
for p in "${wanted[@]}"; do
  grep -qxF "$p" <<<"$installed" || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "install-deps: installing ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
