#!/bin/sh
# Installs what is missing, builds the game and opens its window (the headless
# demo when there is no display).
set -e
cd "$(dirname "$0")"
tools/install-deps.sh
cmake -S . -B build-play -DCMAKE_BUILD_TYPE=Release -DBUSGAME_BENCH=OFF >/dev/null
cmake --build build-play -j"$(nproc)" --target busgame
exec ./build-play/busgame --content content "$@"
