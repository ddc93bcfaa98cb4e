#!/bin/sh
# Installs the Debian packages the game needs to build and test, if missing.
set -e
PKGS="build-essential cmake pkg-config libsqlite3-dev nlohmann-json3-dev libgtest-dev libbenchmark-dev \
      libsdl2-dev libsdl2-mixer-dev libgl-dev libegl-dev libgl1-mesa-dri mesa-utils libstb-dev libglm-dev \
      libimgui-dev fonts-dejavu-core libbullet-dev espeak-ng sox xvfb xauth xdotool python3 clang-14 libclang-rt-14-dev"
missing=""
for p in $PKGS; do
    dpkg -s "$p" >/dev/null 2>&1 || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
$SUDO apt-get update
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $missing
