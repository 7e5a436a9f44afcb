#!/bin/sh
# Installs what is missing, then builds and runs every test: the plain build (Debug, in
# build/) twice, in the machine's locale and in Polish, then under AddressSanitizer,
# UndefinedBehaviorSanitizer and LeakSanitizer (build-sanitize/); the program once with
# a multi-config generator (build-multi/); the Release program (build-run/, shared with
# run.sh) for its hardening and as a package. In CI, as root, also the README's set-up
# as a normal user. With --windows, first builds the Windows toolchain (tools/windows.sh),
# without which the Wine test is skipped.
# Usage: test.sh [--windows]
set -e
cd "$(dirname "$0")/.."
. tools/common.sh
if [ "$1" = --windows ]; then
  sh tools/deps.sh --tests --windows
  as_owner sh tools/windows.sh --toolchain
else
  sh tools/deps.sh --tests
fi
as_owner cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Debug
as_owner cmake --build build
(cd build && as_owner ctest --output-on-failure)
(cd build && as_owner env LC_ALL=pl_PL.UTF-8 ctest --output-on-failure)
as_owner cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZELVAN_SANITIZE=ON
as_owner cmake --build build-sanitize
(cd build-sanitize && as_owner ctest --output-on-failure)
# Every generator must find the forms' generated headers; Ninja Multi-Config keeps them
# per configuration, as Visual Studio and Xcode do.
as_owner cmake -S . -B build-multi -G "Ninja Multi-Config" -DBUILD_TESTING=OFF
as_owner cmake --build build-multi --config Release --target zelvan
# The hardened Release program's ELF, then the installed and packaged desktop application.
as_owner cmake -S . -B build-run -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
as_owner cmake --build build-run
sh tools/check-elf.sh build-run/app/zelvan
sh tools/check-package.sh build-run
if [ "$CI" = true ] && [ "$(id -u)" = 0 ]; then
  sh tools/check-setup.sh
fi
