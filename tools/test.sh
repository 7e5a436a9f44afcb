#!/bin/sh
# SPDX-FileCopyrightText: 2026 Zelvan developers
# SPDX-License-Identifier: GPL-3.0-or-later
# The whole test suite, as CI runs it. Every stage runs even when an earlier one failed;
# each prints its time, and the last lines name every failed and skipped test by pass and
# every stage with its time. A test pass that finds no test fails, and so does a run that
# leaves a process of its own running. The exit status is non-zero if any stage failed.
usage() {
  cat <<'EOF'
Usage: sh tools/test.sh [--help]

Installs what is missing, then builds and runs every test:
  - the plain build (Debug, in build/), every test in the machine's locale, then the
    tests that read the locale again in Polish, under LC_ALL=pl_PL.UTF-8 (label
    "locale"; the stage fails when that locale is missing);
  - the same build under AddressSanitizer, UndefinedBehaviorSanitizer and LeakSanitizer
    (build-sanitize/);
  - the program with a multi-config generator (build-multi/);
  - the program and tests optimised as a distribution builds them, warnings not made
    errors, and the "unit" tests there (build-optimised/);
  - the Release program (build-run/, shared with run.sh): its hardening, the desktop
    application and its Debian package, and a second Release build of the same commit
    in a temporary folder that must come out byte for byte the same;
  - the Windows build under Wine (test_wine), with the Windows toolchain built first
    when it is missing (tools/windows.sh);
  - in CI, as root, the set-up as a normal user (a user zelvan-setup, made and removed);
  - the same source on Debian 13 (tools/trixie.sh): built and tested in a Debian 13
    chroot, made with debootstrap into ~/.cache/zelvan/trixie (about 3 GB) and made
    again when a week old, and its package installed there. It downloads about 700 MB
    from deb.debian.org when it makes the chroot, and adds about 3 minutes to the run
    (20 the first time), and about 30 more when it makes the chroot, which it does
    while the Windows toolchain builds.
  - last, a check that nothing it started after installing still runs: every process
    started with this run's mark in its environment (ZELVAN_SUITE) is named, ended,
    and fails the run.
A test pass in which CTest finds no test fails.
  --help     prints this and exits.

What it changes on the machine, as root (directly, or through sudo):
  - installs the Debian packages that are missing (apt-get, without recommended
    packages, never removing one): the build tools and Qt, and for the tests Xvfb,
    openbox and X tools, four compositors (weston, mutter, KWin, sway) with XWayland,
    Orca with speech-dispatcher and espeak-ng, BRLTTY, D-Bus and the AT-SPI bus,
    lintian and the AppStream and desktop-file tools, ngspice, reuse and git, the
    mingw-w64 compilers, zip and Wine; and PulseAudio only where neither PulseAudio nor
    PipeWire's pulse server is installed (with PipeWire's, it adds WirePlumber if
    missing). `sh tools/deps.sh --tests --windows --print` lists those still missing.
    Services among them that run without being asked: brltty (the system starts it at
    every boot, for braille displays), speech-dispatcher (started by programs that
    speak) and, where installed, pulseaudio (started at every login);
  - adds pl_PL.UTF-8 to /etc/locale.gen and runs locale-gen, when that locale is missing.
It installs no zelvan package and leaves one installed before untouched: the package is
checked unpacked in a temporary folder. As the checkout's owner it writes build/,
build-sanitize/, build-multi/, build-optimised/ and build-run/ in the checkout, and the
Windows Qt in ~/.cache/zelvan/windows (about 150 MB with its source).

Time on a 2-core machine: about 45 minutes, and about 50 more the first time, to build
the Windows toolchain and make the Debian 13 chroot.
EOF
}
cd "$(dirname "$0")/.." || exit 2
. tools/common.sh
no_arguments test.sh "$@"

# The Release builds take their time stamps from the last commit, so that two builds of
# one commit are the same file.
SOURCE_DATE_EPOCH=$(as_owner git log -1 --format=%ct 2>/dev/null || echo 0)
export SOURCE_DATE_EPOCH

echo "test.sh: what this run installs and changes (sh tools/test.sh --help for all of it):"
plan=$(sh tools/deps.sh --tests --windows --print 2>&1) || true
echo "${plan:-nothing to install: every package and locale is in place}" | sed 's/^/  /'
if echo "$plan" | grep -qE "(^| )(brltty|speech-dispatcher|pulseaudio)( |$)"; then
  echo "  services among them that run without being asked: brltty (at every boot)," \
    "speech-dispatcher (when a program speaks), pulseaudio (at every login), as installed"
fi
took="about 45 min on 2 cores"
sh tools/windows.sh --where >/dev/null 2>&1 || took="$took, and about 20 min before it to build the Windows toolchain"

echo "test.sh: $took"

logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
failed=""
times=""
script=test.sh
stage() { step "$@"; }
in_dir() { (cd "$1" && shift && "$@"); }
# CTest in a build folder, its output kept for the summary: $1 the pass's name, $2 the
# folder, then ctest's arguments. A test without a TIMEOUT of its own gets 600 s; a
# folder without tests fails.
tests() {
  pass=$1
  dir=$2
  shift 2
  {
    in_dir "$dir" as_owner ctest --output-on-failure --no-tests=error --timeout 600 "$@"
    echo $? >"$logs/$pass.status"
  } 2>&1 | tee "$logs/$pass"
  [ "$(cat "$logs/$pass.status")" = 0 ]
}
# The locale tests in Polish: the system must have the locale, else the interface's
# language would quietly be C's; the tests are told which locale to find.
polish() {
  if ! has_locale pl_PL.UTF-8; then
    echo "test.sh: the locale pl_PL.UTF-8 is missing (sh tools/deps.sh --tests makes it)" >&2
    return 1
  fi
  (
    export LC_ALL=pl_PL.UTF-8 LANG=pl_PL.UTF-8 LANGUAGE=pl ZELVAN_EXPECT_LOCALE=pl_PL
    tests "$@"
  )
}
# Fails naming every process of this run that still runs after 3 s, and ends them.
nothing_left() {
  tries=0
  while [ -n "$(marked_processes "ZELVAN_SUITE=$ZELVAN_SUITE")" ] && [ "$tries" -lt 30 ]; do
    sleep 0.1
    tries=$((tries + 1))
  done
  left=$(marked_processes --named "ZELVAN_SUITE=$ZELVAN_SUITE")
  [ -n "$left" ] || return 0
  echo "test.sh: still running, started by this run:" >&2
  echo "$left" | sed 's/^/  /' >&2
  end_marked_processes "ZELVAN_SUITE=$ZELVAN_SUITE"
  return 1
}
# One line a pass: the tests CTest listed as failed and as not run (skipped, or never
# started), from the lists at the end of its output.
test_summary() {
  for pass in Debug Polish sanitizers optimised; do
    [ -e "$logs/$pass" ] || continue
    sed -n '/^The following tests FAILED:/,/^[^[:space:]]/p' "$logs/$pass" |
      sed -n 's/^[[:space:]]*[0-9]* - \(.*\)$/\1/p' | paste -sd, | sed 's/,/, /g' >"$logs/failed"
    sed -n '/^The following tests did not run:/,/^[^[:space:]]/p' "$logs/$pass" |
      sed -n 's/^[[:space:]]*[0-9]* - \(.*\)$/\1/p' | paste -sd, | sed 's/,/, /g' >"$logs/skipped"
    ran=$(sed -n 's/.*tests passed, \([0-9]*\) tests failed out of \([0-9]*\)$/\2 tests/p' "$logs/$pass")
    echo "test.sh: $pass pass (${ran:-no test count}): failed: $(grep . "$logs/failed" || echo none); skipped: $(grep . "$logs/skipped" || echo none)"
  done
}

stage "dependencies" sh tools/deps.sh --tests --windows
# Every process this run starts from here on carries this mark, so that the last stage
# can tell the suite's processes from the user's own (and from services that installing
# a package starts).
ZELVAN_SUITE="test.sh $$ $(date +%s)"
export ZELVAN_SUITE
# The Debian 13 system is made, or brought up to date, while the Windows toolchain builds:
# both only set up, one waiting mostly on the network and the disk, the other on the
# processors. No test runs meanwhile. Only where root comes without asking: a sudo that
# wants a password would ask for it from the background, where nobody can answer; there
# the Debian 13 stage makes the system itself.
preparing=""
if [ "$(id -u)" = 0 ] || sudo -n true 2>/dev/null; then
  sh tools/trixie.sh --prepare >"$logs/trixie" 2>&1 </dev/null &
  preparing=$!
fi
stage "Windows toolchain" as_owner sh tools/windows.sh --toolchain
prepared() {
  wait "$preparing"
  status=$?
  tail -n 4 "$logs/trixie"
  return "$status"
}
[ -z "$preparing" ] || stage "Debian 13 system" prepared
# The toolchain was asked for, so a test_wine without it fails instead of being skipped.
# Warnings are errors in every build of this script but the distribution-like one.
stage "Debug configure" as_owner cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DZELVAN_REQUIRE_WINDOWS=ON -DZELVAN_WERROR=ON
stage "Debug build" as_owner cmake --build build
stage "tests" tests Debug build
# Only the tests that read the locale differ in Polish, the interface's language.
stage "tests in Polish" polish Polish build -L locale
stage "sanitizer configure" as_owner cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZELVAN_SANITIZE=ON \
  -DZELVAN_WERROR=ON
stage "sanitizer build" as_owner cmake --build build-sanitize
stage "tests under the sanitizers" tests sanitizers build-sanitize
# Every generator must find the forms' generated headers; Ninja Multi-Config keeps them
# per configuration, as Visual Studio and Xcode do.
stage "multi-config configure" as_owner cmake -S . -B build-multi -G "Ninja Multi-Config" -DBUILD_TESTING=OFF \
  -DZELVAN_WERROR=ON
stage "multi-config build" as_owner cmake --build build-multi --config Release --target zelvan
# As a distribution builds: optimised, with the tests, and a warning of a newer compiler
# not an error; the tests that need no display server then run there.
stage "optimised configure" as_owner cmake -S . -B build-optimised -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DZELVAN_WERROR=OFF
stage "optimised build" as_owner cmake --build build-optimised
stage "unit tests, optimised" tests optimised build-optimised -L unit
# The hardened Release program's ELF, then the installed and packaged desktop application.
stage "Release configure" as_owner cmake -S . -B build-run -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
  -DZELVAN_WERROR=ON
stage "Release build" as_owner cmake --build build-run
stage "ELF check" sh tools/check-elf.sh build-run/app/zelvan
stage "package check" sh tools/check-package.sh build-run
stage "reproducible build" sh tools/check-repro.sh build-run
if [ "$CI" = true ] && [ "$(id -u)" = 0 ]; then
  stage "set-up as a normal user" sh tools/check-setup.sh
fi
stage "Debian 13" sh tools/trixie.sh
stage "nothing left running" nothing_left

echo "test.sh: stage times"
printf '%s' "$times"
test_summary
if [ -n "$failed" ]; then
  echo "test.sh: failed: $failed"
  exit 1
fi
echo "test.sh: every stage passed"
