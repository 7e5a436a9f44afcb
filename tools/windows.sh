#!/bin/sh
# SPDX-FileCopyrightText: 2026 Zelvan developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds Zelvan for 64-bit Windows on Debian 12: zelvan.exe and a zip to unpack and run.
# The first run builds the Windows Qt it links (qtbase from Debian's own source, the
# version Debian's host tools have, for mingw-w64) into a cache outside the checkout,
# which every later run reuses. Idempotent; prints its progress. Usage: --help.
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
usage() {
  cat <<'EOF'
Usage: sh tools/windows.sh [BUILD_DIR]   the toolchain if missing, then zelvan.exe and
                                         the zip (default BUILD_DIR: build-windows)
       sh tools/windows.sh --toolchain   the toolchain only (about 20 min on 2 cores)
       sh tools/windows.sh --where       prints the toolchain's prefix; fails when it is
                                         not built
       sh tools/windows.sh --help        prints this
The toolchain goes to ~/.cache/zelvan/windows (100 MB); tools/deps.sh --windows installs
what it needs.
EOF
}
[ $# -le 1 ] || {
  usage >&2
  exit 2
}
case "$1" in
--help | -h)
  usage
  exit 0
  ;;
--where)
  [ -e "$done_mark" ] && echo "$prefix" && exit 0
  exit 1
  ;;
--toolchain) mode=toolchain ;;
-*)
  echo "windows.sh: unknown option $1" >&2
  usage >&2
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

# Debian's source package of the very Qt the host tools come from (.dsc, .orig and .debian
# archives) into the folder $1. A private apt configuration in $1/apt lists the machine's
# own archives as source archives; the system's lists stay as they are.
fetch_qt_source() {
  work=$1
  mkdir -p "$work/apt/lists/partial" "$work/apt/cache/archives/partial" "$work/apt/sources.d"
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
  rm -rf "$work/apt"
}

# The Qt source the toolchain is built from and Qt's licence texts, kept in the prefix for
# the zip: $1 a folder holding the source package.
keep_qt_source() {
  mkdir -p "$prefix/source" "$prefix/licenses"
  cp "$1"/qt6-base_* "$prefix/source/"
  (cd "$prefix/licenses" && tar -xJf "$prefix"/source/qt6-base_*.orig.tar.* --strip-components 1 \
    --wildcards '*/LICENSES/*' && tar -xJf "$prefix"/source/qt6-base_*.debian.tar.* debian/copyright)
}

build_toolchain() {
  say "building the Windows Qt $qt_version (qtbase $debian_version) into $prefix"
  start=$(date +%s)
  work="$cache/work"
  rm -rf "$work" "$prefix"
  fetch_qt_source "$work"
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
  keep_qt_source "$work"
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

# The zip: one folder with the program, nothing to install, and what passing it on needs:
# the licence texts of Zelvan and of Qt, which is linked in, and the corresponding source
# of both (GPL-3.0 section 6(a), LGPL-3.0 section 4(d)): the tree the program was built
# from, with this script, and Debian's source package of the Qt built by it. A toolchain
# built before its source was kept gets the source fetched again.
if [ ! -d "$prefix/source" ]; then
  rm -rf "$cache/source-work"
  fetch_qt_source "$cache/source-work"
  keep_qt_source "$cache/source-work"
  rm -rf "$cache/source-work"
fi
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build_dir/CMakeCache.txt")
name="zelvan-$version-windows-x64"
folder="$build_dir/$name"
as_owner rm -rf "$folder" "$build_dir/$name.zip"
as_owner mkdir -p "$folder/licenses/qt" "$folder/source"
as_owner cp "$exe" "$folder/zelvan.exe"
as_owner cp LICENSE "$folder/LICENSE.txt"
as_owner cp dist/copyright "$folder/copyright.txt"
as_owner cp -r "$prefix/licenses/." "$folder/licenses/qt/"
# The tracked files as they are, committed or not; SOURCE_DATE_EPOCH dates the archive.
tree=$(as_owner git stash create 2>/dev/null || true)
as_owner git archive --format=tar.gz --prefix="zelvan-$version/" "${tree:-HEAD}" |
  as_owner sh -c 'cat >"$1"' - "$folder/source/zelvan-$version.tar.gz"
as_owner cp "$prefix"/source/qt6-base_* "$folder/source/"
as_owner sh -c 'cat >"$1"' - "$folder/SOURCE.txt" <<EOF
Zelvan $version for Windows, and where its source is

zelvan.exe is Zelvan, licensed under the GNU General Public License, version 3 or (at
your option) any later version (LICENSE.txt, copyright.txt). It contains Qt $qt_version
(Core, Gui, Widgets and the Windows platform plugin), linked statically, which is
licensed under the GNU Lesser General Public License, version 3 (its texts and the
licences of Qt's third-party parts: licenses/qt/, with Debian's summary in
licenses/qt/debian/copyright).

The corresponding source of both is in source/:
- zelvan-$version.tar.gz: Zelvan's source. Its tools/windows.sh builds this zip: the
  Qt configuration, the one change it makes to Qt's source, and zelvan.exe.
- qt6-base_*: Debian's source package of the Qt built into zelvan.exe (unpack it with
  dpkg-source -x qt6-base_*.dsc).
You may relink zelvan.exe with a modified Qt by building it from these sources with
tools/windows.sh.
EOF
(cd "$build_dir" && as_owner zip -q -r -X "$name.zip" "$name")
say "$exe: $(stat -c %s "$exe") bytes"
say "$build_dir/$name.zip: $(stat -c %s "$build_dir/$name.zip") bytes"
