#!/bin/sh
# SPDX-FileCopyrightText: 2026 Zelvan developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, builds Zelvan (Release, in build-run/) and starts it.
set -e
usage() {
  echo "Usage: sh tools/run.sh"
  echo "Installs what is missing (tools/deps.sh), builds Zelvan (Release, in build-run/)"
  echo "and starts it. --help prints this."
}
case "$1" in
--help | -h)
  usage
  exit 0
  ;;
"") ;;
*)
  usage >&2
  exit 2
  ;;
esac
cd "$(dirname "$0")/.."
. tools/common.sh
sh tools/deps.sh
as_owner cmake -S . -B build-run -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
as_owner cmake --build build-run --target zelvan
as_owner ./build-run/app/zelvan
