# SPDX-FileCopyrightText: 2026 Zelvan developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Cross-compiling for 64-bit Windows with Debian's mingw-w64 compilers, the posix thread
# model (std::thread and std::mutex need it). Used for the Windows Qt and for Zelvan.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(zelvan_mingw x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${zelvan_mingw}-gcc-posix)
set(CMAKE_CXX_COMPILER ${zelvan_mingw}-g++-posix)
set(CMAKE_RC_COMPILER ${zelvan_mingw}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${zelvan_mingw})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
