#!/bin/sh
# Installs the Debian packages the game needs to build and test, if missing.
set -e
PKGS="build-essential cmake libsqlite3-dev nlohmann-json3-dev libgtest-dev libbenchmark-dev"
missing=""
for p in $PKGS; do
    dpkg -s "$p" >/dev/null 2>&1 || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
$SUDO apt-get update
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $missing
