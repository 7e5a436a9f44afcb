#!/bin/sh
# SPDX-FileCopyrightText: 2026 Zelvan developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, builds Zelvan (Release, in build-run/) and starts it.
set -e
cd "$(dirname "$0")/.."
. tools/common.sh
sh tools/deps.sh
as_owner cmake -S . -B build-run -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
as_owner cmake --build build-run --target zelvan
as_owner ./build-run/app/zelvan
