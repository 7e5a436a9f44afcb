#!/bin/sh
# SPDX-FileCopyrightText: 2026 Zelvan developers
# SPDX-License-Identifier: GPL-3.0-or-later
# The Windows build under Wine: builds zelvan.exe with the cached Windows toolchain that
# tools/windows.sh makes, then runs the Wine test on a private X server. Without the
# toolchain it says so in one line and ends with 77, which CTest counts as skipped.
# Usage: wine.sh BUILD_DIR TEST_BINARY
set -e
tree=$(cd "$(dirname "$0")/.." && pwd)
if ! sh "$tree/tools/windows.sh" --where >/dev/null; then
  echo "test_wine: skipped: no Windows toolchain; build it once with sh tools/windows.sh"
  exit 77
fi
mkdir -p "$1"
build=$(cd "$1" && pwd)
if ! sh "$tree/tools/windows.sh" "$build" >"$build/windows.log" 2>&1; then
  cat "$build/windows.log" >&2
  echo "wine.sh: building zelvan.exe failed" >&2
  exit 1
fi
tail -n 2 "$build/windows.log"
# A Wine prefix of the test's own, kept beside the build: making one takes a while. No
# .NET or HTML engine: nothing here uses them, and Wine would offer to download them.
export WINEPREFIX="$build/wine-prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
export ZELVAN_WINDOWS_PROGRAM="$build/zelvan.exe"
[ -d "$WINEPREFIX" ] || /usr/lib/wine/wine64 wineboot -i >/dev/null 2>&1
status=0
sh "$tree/tests/xserver.sh" --wm -- "$2" || status=$?
# Wine's server for the prefix, and what it still runs there.
/usr/lib/wine/wineserver -k 2>/dev/null || true
exit "$status"
