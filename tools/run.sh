#!/bin/sh
# Installs what is missing, builds Zelvan and starts it.
set -e
cd "$(dirname "$0")/.."
sh tools/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build --target zelvan
exec ./build/app/zelvan
