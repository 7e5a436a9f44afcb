#!/bin/sh
# SPDX-FileCopyrightText: 2026 Zelvan developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds Zelvan for 64-bit Windows on Debian 12: zelvan.exe and a zip to unpack and run.
# The first run builds the Windows Qt it links (qtbase from Debian's own source, the
# version Debian's host tools have, for mingw-w64) into a cache outside the checkout,
# which every later run reuses. Idempotent; prints its progress.
# Usage: windows.sh [BUILD_DIR]   the toolchain if missing, then the program (build-windows)
#        windows.sh --toolchain   the toolchain only
#        windows.sh --where       prints the toolchain's prefix; fails when it is not built
set -e
cd "$(dirname "$0")/.."
. tools/common.sh

# The cache is keyed by the version of Debian's Qt host tools, which the toolchain's Qt
# must match.
locate() {
  debian_version=$(dpkg-query -W -f='${Version}' qt6-base-dev-tools 2>/dev/null || true)
  qt_version=${debian_version%%[+-]*}
  cache="${XDG_CACHE_HOME:-$HOME/.cache}/zelvan/windows/qt-${qt_version:-none}"
  prefix="$cache/prefix"
  done_mark="$prefix/zelvan-toolchain" # written last, once the toolchain is whole
}
locate

mode=program
build_dir=build-windows
case "$1" in
--where)
  [ -e "$done_mark" ] && echo "$prefix" && exit 0
  exit 1
  ;;
--toolchain) mode=toolchain ;;
-*)
  echo "windows.sh: unknown option $1" >&2
  exit 2
  ;;
"") ;;
*) build_dir=$1 ;;
esac

say() { echo "windows.sh: $*"; }

# Run as a checkout's owner after root installed these, it asks for no sudo.
sh tools/deps.sh --windows
locate

host_cmake=/usr/lib/x86_64-linux-gnu/cmake
# Parallel jobs for the long builds, at the lowest priority: the machine stays usable.
jobs=${ZELVAN_JOBS:-$(nproc)}

build_toolchain() {
  say "building the Windows Qt $qt_version (qtbase $debian_version) into $prefix"
  start=$(date +%s)
  work="$cache/work"
  rm -rf "$work" "$prefix"
  mkdir -p "$work/apt/lists/partial" "$work/apt/cache/archives/partial" "$work/apt/sources.d"

  # Debian's source of the very Qt the host tools come from. A private apt configuration
  # lists the machine's own archives as source archives; the system's lists stay as
  # they are.
  : >"$work/apt/sources.list"
  if [ -f /etc/apt/sources.list ]; then
    sed -n 's/^deb \(.*\)/deb-src \1/p' /etc/apt/sources.list >"$work/apt/sources.list"
  fi
  for f in /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] && sed -n 's/^deb \(.*\)/deb-src \1/p' "$f" >>"$work/apt/sources.list"
  done
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] && sed 's/^Types:.*/Types: deb-src/' "$f" >"$work/apt/sources.d/$(basename "$f")"
  done
  set -- -o Dir::Etc::SourceList="$work/apt/sources.list" \
    -o Dir::Etc::SourceParts="$work/apt/sources.d" \
    -o Dir::State::Lists="$work/apt/lists" -o Dir::Cache="$work/apt/cache" \
    -o APT::Sandbox::User="$(id -nu)"
  say "fetching the source of qt6-base $debian_version"
  apt-get "$@" -qq update
  (cd "$work" && apt-get "$@" -qq source --download-only "qt6-base=$debian_version")
  (cd "$work" && dpkg-source --no-check -x qt6-base_*.dsc src >/dev/null)
  # Qt 6.4 builds its DirectWrite font database only with Direct2D, which nothing here
  # uses, but the windows plugin asks for that database whenever DirectWrite 3 is there:
  # it asks only with Direct2D too, and takes the GDI font database.
  sed -i 's/^#if QT_CONFIG(directwrite3)$/#if QT_CONFIG(directwrite3) \&\& QT_CONFIG(direct2d)/' \
    "$work/src/src/plugins/platforms/windows/qwindowsintegration.cpp"

  # Only what Zelvan links: Core, Gui, Widgets, their test library and the windows
  # platform plugin. No OpenGL, D-Bus, network, SQL, printing, XML or concurrency; no
  # tablet events, whose header (wintab.h) Debian's source leaves out. Static: one file to
  # ship and no plugin folder beside it.
  cp tools/mingw-w64.cmake "$cache/mingw-w64.cmake"
  mkdir -p "$work/build"
  say "configuring (log: $work/configure.log)"
  (cd "$work/build" && nice -n 19 ../src/configure -xplatform win32-g++ -qt-host-path /usr \
    -prefix "$prefix" -static -release -nomake examples -nomake tests \
    -no-opengl -no-dbus -no-feature-tabletevent -no-feature-sql -no-feature-network \
    -no-feature-printsupport -no-feature-concurrent -no-feature-xml \
    -no-feature-direct2d -no-feature-jpeg -no-feature-freetype \
    -- -G Ninja -DCMAKE_TOOLCHAIN_FILE="$cache/mingw-w64.cmake" \
    -DQT_HOST_PATH_CMAKE_DIR="$host_cmake" -DQt6HostInfo_DIR="$host_cmake/Qt6HostInfo" \
    >"$work/configure.log" 2>&1) || {
    tail -n 30 "$work/configure.log" >&2
    say "configuring Qt failed" >&2
    exit 1
  }
  say "building with $jobs jobs (log: $work/build.log); this takes a while"
  (cd "$work/build" && nice -n 19 cmake --build . --parallel "$jobs" >"$work/build.log" 2>&1 &&
    cmake --install . >"$work/install.log" 2>&1) || {
    tail -n 30 "$work/build.log" >&2
    say "building Qt failed" >&2
    exit 1
  }
  seconds=$(($(date +%s) - start))
  rm -rf "$work"
  echo "built in ${seconds} s from qtbase $debian_version" >"$done_mark"
  say "the toolchain took $((seconds / 60)) min $((seconds % 60)) s; $(du -sh "$prefix" | cut -f1) in $prefix"
}

if [ -e "$done_mark" ]; then
  say "the Windows Qt is in $prefix ($(cat "$done_mark"))"
else
  build_toolchain
fi
[ "$mode" = toolchain ] && exit 0

# The program, with Qt's toolchain file, which loads the tree's compiler settings.
say "building zelvan.exe in $build_dir"
as_owner cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
  -DCMAKE_TOOLCHAIN_FILE="$prefix/lib/cmake/Qt6/qt.toolchain.cmake" \
  -DQT_CHAINLOAD_TOOLCHAIN_FILE="$PWD/tools/mingw-w64.cmake" >/dev/null
as_owner nice -n 19 cmake --build "$build_dir" --parallel "$jobs"
exe="$build_dir/zelvan.exe" # Qt gathers Windows programs at the top of the build
as_owner x86_64-w64-mingw32-strip "$exe"

# The zip: one folder with the program and its licence, nothing to install.
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build_dir/CMakeCache.txt")
name="zelvan-$version-windows-x64"
as_owner rm -rf "$build_dir/$name" "$build_dir/$name.zip"
as_owner mkdir "$build_dir/$name"
as_owner cp "$exe" "$build_dir/$name/zelvan.exe"
as_owner cp dist/copyright "$build_dir/$name/copyright.txt"
(cd "$build_dir" && as_owner zip -q -r -X "$name.zip" "$name")
say "$exe: $(stat -c %s "$exe") bytes"
say "$build_dir/$name.zip: $(stat -c %s "$build_dir/$name.zip") bytes"
