#!/usr/bin/env bash
# Installs the Debian packages the project builds and runs with.
# Idempotent: when every package is already present it returns at once.
set -euo pipefail
pkgs=(
  build-essential cmake pkg-config
  libsdl2-dev libopenal-dev libwildmidi-dev libvorbis-dev libpng-dev
  freepats
  libavformat-dev libavcodec-dev libavutil-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth x11-apps netpbm xdotool ccache clang libclang-rt-14-dev lld
  libclang-14-dev
)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi
echo "Installing: ${missing[*]}"
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
