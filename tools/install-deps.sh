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

# Another apt at work (a new machine's automatic updates right after boot) holds the package
# system's locks: this waits for them, up to ten minutes, instead of failing at once. apt-get waits
# for the package database's lock itself (DPkg::Lock::Timeout), but not for the package lists'
# lock that `apt-get update` takes: that one is waited for here, as apt waits, once a second.
lock_wait_seconds=600
lists_lock=/var/lib/apt/lists/lock

lists_locked() {
    [ -e "$lists_lock" ] || return 1
    # /proc/locks names a locked file by device and inode: "... 08:01:1234 0 EOF".
    grep -q ":$(stat -c %i "$lists_lock") " /proc/locks
}

wait_for_lists_lock() {
    local deadline=$((SECONDS + lock_wait_seconds)) told=""
    while lists_locked; do
        if [ "$SECONDS" -ge "$deadline" ]; then
            echo "install-deps.sh: another apt held $lists_lock for $lock_wait_seconds s" >&2
            return 1
        fi
        [ -n "$told" ] || { echo "install-deps.sh: waiting for another apt to release $lists_lock" >&2; told=1; }
        sleep 1
    done
}

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
    SUDO=""
    [ "$(id -u)" -eq 0 ] || SUDO="sudo"
    wait_for_lists_lock
    $SUDO apt-get -o DPkg::Lock::Timeout="$lock_wait_seconds" update -qq
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get -o DPkg::Lock::Timeout="$lock_wait_seconds" \
        install -y --no-install-recommends "${missing[@]}"
fi
