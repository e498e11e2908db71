#!/usr/bin/env bash
# Installs what Debian must provide, builds the game and its data, and starts it.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh
clackton_install_deps

cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DCLACKTON_TESTS=OFF -DCLACKTON_BENCH=OFF
cmake --build build/release
exec build/release/game/clackton "$@"
