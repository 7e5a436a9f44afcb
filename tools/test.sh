#!/bin/sh
# SPDX-FileCopyrightText: 2026 Zelvan developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, then builds and runs every test: the plain build (Debug, in
# build/) twice, in the machine's locale and in Polish, then under AddressSanitizer,
# UndefinedBehaviorSanitizer and LeakSanitizer (build-sanitize/); the program once with
# a multi-config generator (build-multi/); the Release program (build-run/, shared with
# run.sh) for its hardening and as a package. In CI, as root, also the README's set-up
# as a normal user. With --windows, first builds the Windows toolchain (tools/windows.sh),
# without which the Wine test is skipped. Every stage runs even when an earlier one
# failed; the last line names the stages that failed, and the exit status is non-zero if
# any did.
# Usage: test.sh [--windows]
cd "$(dirname "$0")/.."
. tools/common.sh

failed=""
stage() { # a name, then the command
  name=$1
  shift
  echo "test.sh: $name"
  "$@" || failed="$failed${failed:+, }$name"
}
in_dir() { (cd "$1" && shift && "$@"); }

if [ "$1" = --windows ]; then
  stage "dependencies" sh tools/deps.sh --tests --windows
  stage "Windows toolchain" as_owner sh tools/windows.sh --toolchain
else
  stage "dependencies" sh tools/deps.sh --tests
fi
stage "Debug configure" as_owner cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Debug
stage "Debug build" as_owner cmake --build build
stage "tests" in_dir build as_owner ctest --output-on-failure
stage "tests in Polish" in_dir build as_owner env LC_ALL=pl_PL.UTF-8 ctest --output-on-failure
stage "sanitizer configure" as_owner cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZELVAN_SANITIZE=ON
stage "sanitizer build" as_owner cmake --build build-sanitize
stage "tests under the sanitizers" in_dir build-sanitize as_owner ctest --output-on-failure
# Every generator must find the forms' generated headers; Ninja Multi-Config keeps them
# per configuration, as Visual Studio and Xcode do.
stage "multi-config configure" as_owner cmake -S . -B build-multi -G "Ninja Multi-Config" -DBUILD_TESTING=OFF
stage "multi-config build" as_owner cmake --build build-multi --config Release --target zelvan
# The hardened Release program's ELF, then the installed and packaged desktop application.
stage "Release configure" as_owner cmake -S . -B build-run -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
stage "Release build" as_owner cmake --build build-run
stage "ELF check" sh tools/check-elf.sh build-run/app/zelvan
stage "package check" sh tools/check-package.sh build-run
if [ "$CI" = true ] && [ "$(id -u)" = 0 ]; then
  stage "set-up as a normal user" sh tools/check-setup.sh
fi

if [ -n "$failed" ]; then
  echo "test.sh: failed: $failed"
  exit 1
fi
echo "test.sh: every stage passed"
