#!/bin/sh
# SPDX-FileCopyrightText: 2026 Zelvan developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds and tests Zelvan on Debian 13 "trixie" as well: in a chroot made with debootstrap
# and kept in a cache, the program and its tests built with Debian 13's compiler and Qt
# by a normal user of the chroot, the unit tests and the end-to-end tests that reach users
# run, then the Release package built, checked and installed there with apt. Every step
# runs even when an earlier one failed; the last lines name each with its result.
set -e
usage() {
  cat <<'EOF'
Usage: sh tools/trixie.sh [--prepare | --help]

Builds and tests Zelvan on Debian 13 in a chroot, as root (directly, or through sudo):
  - makes the chroot with debootstrap from deb.debian.org, with what tools/deps.sh --tests
    installs there, into ~/.cache/zelvan/trixie (about 3 GB), and makes it again when it
    is older than a week; when tools/deps.sh's lists change, installs what is new;
  - copies the checkout's tracked files, as they are, into the chroot's /build, and as
    the chroot's user "builder" builds them (Debug) with Debian 13's GCC and Qt;
  - runs the tests labelled "unit", and the end-to-end tests test_e2e, test_voice,
    test_voicehang, test_wayland, test_mutter, test_a11y, test_braille and
    test_orcavoice there (see docs/development.md for those it does not run yet);
  - builds the Release package, checks it (tools/check-package.sh) and installs it in the
    chroot with apt, which must find everything it depends on, then removes it.
Mounts /proc, /sys, /dev, /dev/pts and /dev/shm into the chroot while it runs, and
unmounts them at the end. Writes nothing into the checkout and installs nothing on the
machine but debootstrap.
Network: deb.debian.org only: about 700 MB the first time and once a week, and whatever
packages tools/deps.sh adds later.
Time on a busy 2-core machine: about 30 minutes the first time and once a week to make
the chroot (debootstrap 7, the packages 21), and about 5 for the builds and tests
(about 20 the first time).
  --prepare  makes or refreshes the chroot and installs its packages, and stops there
             (tools/test.sh runs this while the Windows toolchain builds).
  --help     prints this and exits.
EOF
}
cd "$(dirname "$0")/.." || exit 2
. tools/common.sh
prepare=""
if [ "$1" = --prepare ]; then
  prepare=--prepare
  shift
fi
no_arguments trixie.sh "$@"
say() { echo "trixie.sh: $*"; }

# The cache belongs to whoever runs the script, also when it goes on as root.
cache=${ZELVAN_TRIXIE_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/zelvan/trixie}
if [ "$(id -u)" != 0 ]; then
  if ! can_be_root; then
    say "needs root: run it as root, or as a user sudo serves" >&2
    exit 1
  fi
  exec sudo env ZELVAN_TRIXIE_CACHE="$cache" CI="${CI:-}" sh tools/trixie.sh $prepare
fi

mirror=http://deb.debian.org/debian
root="$cache/root"
user=builder
# The packages debootstrap adds to its minimal system: what deps.sh itself uses, and what
# the lane needs beyond deps.sh: git for the source's own checks, ccache to keep the
# compiler's work between runs.
base="ca-certificates,locales"
extra="git ccache"
lists=$( (grep 'PKGS=' tools/deps.sh && echo "$extra") | sha256sum | cut -c1-16)

mounted=""
unmount() {
  for m in $mounted; do
    umount -l "$m" 2>/dev/null || true
  done
  mounted=""
}
trap unmount EXIT
trap 'exit 143' TERM
trap 'exit 130' INT
mount_in() { # the chroot's path, then mount's arguments
  where=$1
  shift
  mkdir -p "$where"
  mount "$@" "$where"
  mounted="$where $mounted"
}
enter() { # runs a command in the chroot as root
  chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 "$@"
}
as_builder() { # runs a shell command line in the chroot as its user, at a lower priority
  chroot "$root" runuser -u "$user" -- env -i PATH=/usr/bin:/bin HOME="/home/$user" \
    LANG=C.UTF-8 CI="${CI:-}" CCACHE_DIR=/build/ccache nice -n 10 sh -c "$1"
}

make_chroot() {
  command -v debootstrap >/dev/null 2>&1 ||
    env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends --no-remove debootstrap
  say "making the Debian 13 chroot in $root (log: $cache/debootstrap.log)"
  rm -rf "$root.new"
  mkdir -p "$cache"
  debootstrap --variant=minbase --include="$base" trixie "$root.new" "$mirror" \
    >"$cache/debootstrap.log" 2>&1 || {
    tail -n 20 "$cache/debootstrap.log" >&2
    say "debootstrap failed" >&2
    return 1
  }
  cat >"$root.new/etc/apt/sources.list" <<EOF
deb $mirror trixie main
deb $mirror trixie-updates main
deb $mirror-security trixie-security main
EOF
  chroot "$root.new" useradd -m -s /bin/sh "$user"
  rm -rf "$root"
  mv "$root.new" "$root"
  date +%s >"$cache/made"
  rm -f "$cache/lists"
}

week=$((7 * 24 * 3600))
made=$(cat "$cache/made" 2>/dev/null || echo 0)
if [ ! -d "$root" ] || [ ! -e "$cache/made" ] || [ $(($(date +%s) - made)) -gt "$week" ]; then
  make_chroot
fi

# The chroot sees the machine's kernel interfaces and devices, and its own shared memory.
mount_in "$root/proc" -t proc proc
mount_in "$root/sys" --bind /sys
mount_in "$root/dev" --bind /dev
mount_in "$root/dev/pts" --bind /dev/pts
mount_in "$root/dev/shm" -t tmpfs -o mode=1777,nosuid,nodev shm
cp /etc/resolv.conf "$root/etc/resolv.conf"

failed=""
script=trixie.sh
times=""

# The source as committed, with the changes to tracked files not yet committed.
copy_source() {
  rm -rf "$root/build/src"
  mkdir -p "$root/build/src" "$root/build/ccache"
  tree=$(as_owner git stash create 2>/dev/null || true)
  # Extracted with the time of now (-m), not the commit's, so that the build folders kept
  # from the last run build every file that changed since.
  as_owner git archive "${tree:-HEAD}" | tar -x -m -C "$root/build/src"
  write_steps
  chroot "$root" chown -R "$user:$user" /build
}

# deps.sh as a user of Debian 13 runs it, as root there; what it installs is recorded, so
# that it runs again only when its lists change.
dependencies() {
  [ "$(cat "$cache/lists" 2>/dev/null)" = "$lists" ] && return 0
  enter sh /build/src/tools/deps.sh --tests &&
    enter env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $extra &&
    echo "$lists" >"$cache/lists"
}

# The steps the chroot's user runs, in /build: $1 the step, then its arguments.
write_steps() {
  cat >"$root/build/steps.sh" <<'EOF'
set -e
cd /build
# test_orca does not run here yet (docs/development.md).
e2e='^(test_e2e|test_voice|test_voicehang|test_wayland|test_mutter|test_a11y|test_braille|test_orcavoice)$'
case "$1" in
build) # the program, and the test programs the tests below run (test_mutter runs
  # test_wayland's), with warnings as errors where the tree offers that
  cmake -S src -B debug -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER_LAUNCHER=ccache \
    $2 >/dev/null
  tests=$( (ctest --test-dir debug -N -L unit && ctest --test-dir debug -N -R "$e2e") |
    sed -n 's/^ *Test *#[0-9]*: //p')
  targets=$(ninja -C debug -t targets all | sed -n 's/^\(test_[a-z0-9_]*\): .*/\1/p' |
    grep -Fx "$tests
test_wayland" | sort -u)
  cmake --build debug --target zelvan $targets
  ;;
unit) ctest --test-dir debug -L unit --output-on-failure --timeout 600 ;;
users) ctest --test-dir debug -R "$e2e" --output-on-failure --timeout 600 ;;
package)
  cmake -S src -B release -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
    -DCMAKE_CXX_COMPILER_LAUNCHER=ccache >/dev/null
  cmake --build release
  sh src/tools/check-package.sh release
  ;;
esac
EOF
}
werror=""
grep -q 'ZELVAN_WERROR' CMakeLists.txt && werror=-DZELVAN_WERROR=ON
build() { as_builder "sh /build/steps.sh build $werror"; }
unit_tests() { as_builder "sh /build/steps.sh unit"; }
user_tests() { as_builder "sh /build/steps.sh users"; }
package() { as_builder "sh /build/steps.sh package"; }
install_package() {
  deb=$(cd "$root/build/release" && ls zelvan_*.deb) &&
    enter env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
      "/build/release/$deb" &&
    enter sh -c '! ldd /usr/bin/zelvan | grep "not found"' &&
    enter env DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq zelvan
}

step "copy of the source" copy_source
step "packages (tools/deps.sh --tests)" dependencies
if [ -n "$prepare" ]; then
  printf '%s' "$times"
  [ -z "$failed" ] || exit 1
  say "the chroot is ready"
  exit 0
fi
step "Debug build" build
step "unit tests" unit_tests
step "end-to-end tests" user_tests
step "Release package" package
step "package installed with apt" install_package

say "Debian 13: $(enter sh -c '. /etc/os-release && echo $PRETTY_NAME'), $(enter g++ --version | head -n 1), Qt $(enter dpkg-query -W -f='${Version}' libqt6core6t64 2>/dev/null)"
printf '%s' "$times"
if [ -n "$failed" ]; then
  say "failed: $failed"
  exit 1
fi
say "every step passed"
