#!/bin/sh
# Installs what is missing, then builds and runs every test twice: a plain build, and
# one under AddressSanitizer and UndefinedBehaviorSanitizer.
set -e
cd "$(dirname "$0")/.."
sh tools/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Debug
cmake --build build
(cd build && ctest --output-on-failure)
cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZELVAN_SANITIZE=ON
cmake --build build-sanitize
(cd build-sanitize && ctest --output-on-failure)
# The hardened Release program's ELF, then the installed and packaged desktop application.
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
cmake --build build-release
sh tools/check-elf.sh build-release/app/zelvan
sh tools/check-package.sh build-release
