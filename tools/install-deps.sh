#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the main job need.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config ccache git
    juce-modules-source libstk-dev libboost-math-dev libcurl4-gnutls-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    libasound2-dev libjack-jackd2-dev libfreetype-dev libfontconfig1-dev libpng-dev libjpeg-dev
    libx11-dev libxcomposite-dev libxcursor-dev libxext-dev libxinerama-dev libxrandr-dev libxrender-dev
    libgl-dev libgl1-mesa-dri libflac-dev libvorbis-dev libogg-dev zlib1g-dev libfftw3-dev
    xvfb xauth imagemagick lilv-utils lv2-dev sordi
    clang-14 libclang-rt-14-dev lld
    python3-fonttools fonts-dejavu-core fonts-roboto-unhinted fonts-texgyre fonts-wqy-microhei
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
    SUDO=""
    [ "$(id -u)" -eq 0 ] || SUDO="sudo"
    $SUDO apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi
