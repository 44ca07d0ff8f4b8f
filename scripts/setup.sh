#!/usr/bin/env bash
# Installs every Debian package needed to build, test and benchmark the application.
# Idempotent: packages already present are left alone and nothing is fetched twice.
set -euo pipefail

packages=(
  build-essential cmake pkg-config ninja-build ccache
  lld  # links the programs in a fraction of the default linker's time
  juce-modules-source
  libfftw3-dev libzita-resampler-dev librubberband-dev libsamplerate0-dev
  libasound2-dev libjack-jackd2-dev
  libflac-dev libvorbis-dev libogg-dev zlib1g-dev libpng-dev libjpeg-dev libcurl4-openssl-dev
  libfreetype-dev libfontconfig1-dev libx11-dev libxext-dev libxrandr-dev libxinerama-dev libxcursor-dev
  libxcomposite-dev libgl1-mesa-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth fonts-dejavu-core
  libxtst-dev  # the end-to-end test presses real keys through XTEST
)

# Optional: the open-source peers the side-by-side benchmark (bench/README.md) compares against.
# The build and the tests never need them; the benchmark skips a peer that is not installed.
# Set QOR_SKIP_PEERS=1 to leave them out.
if [ "${QOR_SKIP_PEERS:-0}" != "1" ]; then
  packages+=(libzita-convolver-dev liblilv-dev guitarix-lv2 rubberband-cli)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  sudo_cmd=""
  if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null; then
      echo "setup: these packages are missing and installing them needs root: ${missing[*]}" >&2
      exit 1
    fi
    sudo_cmd="sudo"
  fi
  export DEBIAN_FRONTEND=noninteractive
  $sudo_cmd apt-get update -qq
  $sudo_cmd apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
