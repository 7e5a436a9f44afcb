#!/bin/sh
# SPDX-FileCopyrightText: 2026 Zelvan developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Checks a built program's ELF for the hardening the release build asks for: PIE, full
# RELRO, a stack that cannot execute, the stack protector and fortified library calls.
set -e
usage() {
  echo "Usage: sh tools/check-elf.sh PROGRAM   (for instance build-run/app/zelvan)"
  echo "Checks the program's ELF for PIE, full RELRO, a non-executable stack, the stack"
  echo "protector and fortified calls. --help prints this."
}
. "$(dirname "$0")/common.sh"
build_dir_arguments 1 "$@"
program=$1
failures=0
check() { # what, then a command that succeeds when it holds
  what=$1
  shift
  if "$@" >/dev/null 2>&1; then echo "PASS: $what"; else echo "FAIL: $what"; failures=$((failures + 1)); fi
}
header=$(readelf -hW "$program")
segments=$(readelf -lW "$program")
dynamic=$(readelf -dW "$program")
symbols=$(readelf --dyn-syms -W "$program")
check "position-independent executable (Type DYN)" \
  sh -c 'printf "%s\n" "$1" | grep -Eq "^ *Type: +DYN"' - "$header"
check "GNU_RELRO segment" sh -c 'printf "%s\n" "$1" | grep -q " GNU_RELRO "' - "$segments"
check "BIND_NOW (full RELRO)" \
  sh -c 'printf "%s\n" "$1" | grep -Eq "\(FLAGS\) +.*BIND_NOW|\(FLAGS_1\) +.*\bNOW\b"' - "$dynamic"
check "non-executable stack (GNU_STACK RW)" \
  sh -c 'printf "%s\n" "$1" | grep -Eq " GNU_STACK( +0x[0-9a-f]+){5} RW "' - "$segments"
check "stack protector (__stack_chk_fail)" \
  sh -c 'printf "%s\n" "$1" | grep -Eq " UND __stack_chk_fail(@|$)"' - "$symbols"
fortified=$(printf '%s\n' "$symbols" | grep -Eo ' UND __[a-z0-9_]+_chk(@|$)' | sed 's/ UND //; s/@//' | grep -v '^__stack_chk' | sort -u | tr '\n' ' ')
check "fortified calls: ${fortified:-none}" test -n "$fortified"
[ "$failures" -eq 0 ]
