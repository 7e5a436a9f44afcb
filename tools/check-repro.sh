#!/bin/sh
# SPDX-FileCopyrightText: 2026 Zelvan developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Checks that the Release build is reproducible: builds the checkout's tree a second time
# from a copy in a temporary folder (another path, no compiler cache), packages both with
# the last commit's time as SOURCE_DATE_EPOCH, and compares the program and the .deb byte
# for byte. On a difference it names the first differing byte and, for the program, the
# ELF section holding it with both sides' bytes there; for the package, the member and
# the files that differ.
set -e
usage() {
  cat <<'EOF'
Usage: sh tools/check-repro.sh BUILD_DIR   (a Release build of the checkout, such as build-run)
Builds the same tree again in a temporary folder and compares app/zelvan and the .deb
byte for byte with BUILD_DIR's (whose package it makes again). Takes one Release build's
time. --help prints this.
EOF
}
. "$(dirname "$0")/common.sh"
build_dir_arguments 1 "$@"
first=$(cd "$1" && pwd)
src=$(cd "$(dirname "$0")/.." && pwd)
cd "$src"
[ -x "$first/app/zelvan" ] || {
  echo "check-repro.sh: $first/app/zelvan is not built" >&2
  exit 2
}

# git as the checkout's owner: git refuses root in a checkout someone else owns.
SOURCE_DATE_EPOCH=$(as_owner git log -1 --format=%ct)
export SOURCE_DATE_EPOCH
# The tracked files as they are now, committed or not, without touching the checkout.
tree=$(as_owner git stash create)
tree=${tree:-HEAD}
work=$(mktemp -d /tmp/zelvan-repro.XXXXXX)
trap 'rm -rf "$work"' EXIT
copy="$work/copy-of-zelvan"
second="$copy/$(basename "$first")"
mkdir "$copy"
as_owner git archive "$tree" | tar -x -C "$copy"

echo "== second Release build in $second (SOURCE_DATE_EPOCH=$SOURCE_DATE_EPOCH)"
env -u CMAKE_CXX_COMPILER_LAUNCHER CCACHE_DISABLE=1 \
  cmake -S "$copy" -B "$second" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >"$work/configure.log" 2>&1 || {
  cat "$work/configure.log" >&2
  exit 1
}
env CCACHE_DISABLE=1 nice cmake --build "$second" >"$work/build.log" 2>&1 || {
  tail -n 30 "$work/build.log" >&2
  exit 1
}
for b in "$first" "$second"; do
  rm -f "$b"/zelvan_*.deb
  (cd "$b" && as_owner cpack -G DEB >"$work/cpack.log" 2>&1) || {
    cat "$work/cpack.log" >&2
    exit 1
  }
done

# The ELF section that holds byte offset $2 of file $1.
section_at() {
  readelf -SW "$1" | sed -n 's/^ *\[ *[0-9]*\] *//p' | while read -r name type _ offset size _; do
    [ "$type" != NOBITS ] && [ "$2" -ge $((0x$offset)) ] && [ "$2" -lt $((0x$offset + 0x$size)) ] &&
      echo "$name" && break
  done || true
}

differences=0
compare() { # what, the first build's file, the second's
  if cmp -s "$2" "$3"; then
    echo "same: $1 ($(stat -c %s "$2") bytes, sha256 $(sha256sum <"$2" | cut -c1-16))"
    return 0
  fi
  differences=$((differences + 1))
  echo "DIFFERENT: $1"
  cmp "$2" "$3" || true
  return 1
}
program="app/zelvan"
if ! compare "$program" "$first/$program" "$second/$program"; then
  at=$(cmp "$first/$program" "$second/$program" | sed -n 's/.* byte \([0-9]*\),.*/\1/p')
  section=$(section_at "$first/$program" $((at - 1)))
  echo "first difference at byte $at, in section ${section:-(none: a header)}"
  if [ -n "$section" ]; then
    objdump -s -j "$section" "$first/$program" | tail -n +5 >"$work/a.dump"
    objdump -s -j "$section" "$second/$program" | tail -n +5 >"$work/b.dump"
    diff "$work/a.dump" "$work/b.dump" | head -n 12 || true
  fi
fi
deb_a=$(ls "$first"/zelvan_*.deb)
deb_b=$(ls "$second"/zelvan_*.deb)
if ! compare "$(basename "$deb_a")" "$deb_a" "$deb_b"; then
  for side in a b; do
    mkdir "$work/$side"
    deb=$deb_a
    [ "$side" = a ] || deb=$deb_b
    (cd "$work/$side" && ar x "$deb" && mkdir data control && tar -mxf data.tar.* -C data &&
      tar -mxf control.tar.* -C control && tar -tvf data.tar.* >listing)
  done
  for member in $(ar t "$deb_a"); do
    cmp -s "$work/a/$member" "$work/b/$member" || echo "member $member differs"
  done
  diff "$work/a/listing" "$work/b/listing" | head -n 10 || true
  diff -r "$work/a/data" "$work/b/data" | head -n 10 || true
  diff -r "$work/a/control" "$work/b/control" | head -n 10 || true
fi
if [ "$differences" -gt 0 ]; then
  echo "check-repro.sh: two builds of one tree differ"
  exit 1
fi
echo "check-repro.sh: the program and the package are the same from both builds"
