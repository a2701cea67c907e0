#!/usr/bin/env bash
# Installs every Debian package that building, testing and running the runtime needs.
# Quick when everything is already present: it only calls apt-get for what is missing.
set -euo pipefail

PACKAGES=(
  # build
  cmake ninja-build pkg-config g++ clang-14 libclang-rt-14-dev llvm-14 lld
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
  # tools and tests
  nlohmann-json3-dev libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth lua5.4
  # the window tests read the X server directly
  libx11-dev
  # sound files made by outside encoders in the audio tests
  vorbis-tools opus-tools lame
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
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
