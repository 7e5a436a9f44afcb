// SPDX-FileCopyrightText: 2026 Zelvan developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The operating system's memory figures, behind one call with one implementation per
// platform beside this header (memory_linux.cpp, memory_win.cpp). Nothing here formats or
// caches the figures.
#pragma once

#include <cstdint>
#include <optional>

namespace platform {

struct MemoryStatus {
    std::uint64_t totalPhys = 0; // bytes of physical memory
    int memoryLoad = 0;          // share in use, whole percent 0..100
};

// Empty when the system does not answer.
std::optional<MemoryStatus> queryMemoryStatus();

// What the forms call: the system query, unless a test has put its own in place.
using MemoryQuery = std::optional<MemoryStatus> (*)();
std::optional<MemoryStatus> memoryStatus();
void setMemoryQuery(MemoryQuery query); // nullptr restores the system query

} // namespace platform
