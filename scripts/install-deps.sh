#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing need,
# skipping those already present.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git
  qt6-base-dev qt6-base-dev-tools
  librtmidi-dev libfluidsynth-dev libjack-jackd2-dev libasound2-dev
  fluidsynth timgm6mb-soundfont fluid-soundfont-gm jackd2
  pipewire wireplumber pipewire-jack dbus-daemon
  fonts-liberation fonts-dejavu-core
  googletest libgtest-dev
  python3 python3-mido python3-jack-client
  xvfb xauth
  clang-14 libclang-rt-14-dev clang-format
  dpkg-dev file appstream desktop-file-utils man-db
  shared-mime-info librsvg2-bin python3-debian
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
