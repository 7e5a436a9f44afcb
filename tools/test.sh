#!/bin/sh
# Installs what is missing, then builds and runs every test: the plain build twice, in the
# machine's locale and in Polish, then under AddressSanitizer, UndefinedBehaviorSanitizer
# and LeakSanitizer; last, the Release program's hardening and the desktop package checks.
set -e
cd "$(dirname "$0")/.."
sh tools/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Debug
cmake --build build
(cd build && ctest --output-on-failure)
(cd build && LC_ALL=pl_PL.UTF-8 ctest --output-on-failure)
cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZELVAN_SANITIZE=ON
cmake --build build-sanitize
(cd build-sanitize && ctest --output-on-failure)
# The hardened Release program's ELF, then the installed and packaged desktop application.
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
cmake --build build-release
sh tools/check-elf.sh build-release/app/zelvan
sh tools/check-package.sh build-release
