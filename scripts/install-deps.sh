#!/usr/bin/env bash
# Installs every Debian package that building, testing and running the suite needs.
# Quick when everything is present: apt-get update runs only when something is missing.
set -euo pipefail

PACKAGES=(
  build-essential cmake make pkg-config git
  clang libclang-rt-14-dev
  qt6-base-dev qt6-base-dev-tools libqt6opengl6-dev
  qt6-multimedia-dev libqt6multimedia6 libqt6multimediawidgets6
  qt6-qpa-plugins libqt6svg6 libgl-dev
  qt6-image-formats-plugins
  libjpeg-dev libgif-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  xvfb x11-utils xdotool imagemagick
  pulseaudio pulseaudio-utils
  libxcb1-dev libx11-dev
  fonts-dejavu-core fonts-wine
  sox lame ffmpeg
  unrtf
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
echo "install-deps: installing ${missing[*]}"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
