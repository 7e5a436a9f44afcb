// SPDX-FileCopyrightText: 2026 Zelvan developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/memory.h"

#include <sys/sysinfo.h>

#include <cstdio>
#include <cstring>

namespace platform {

namespace {

// MemAvailable counts reclaimable cache as free, as the Windows figure does; kernels
// without it fall back to free plus buffers.
std::optional<std::uint64_t> availableBytes() {
    std::FILE* f = std::fopen("/proc/meminfo", "r");
    if (!f)
        return std::nullopt;
    char line[256];
    std::optional<std::uint64_t> result;
    while (std::fgets(line, sizeof line, f)) {
        unsigned long long kb = 0;
        if (std::sscanf(line, "MemAvailable: %llu kB", &kb) == 1) {
            result = static_cast<std::uint64_t>(kb) * 1024;
            break;
        }
    }
    std::fclose(f);
    return result;
}

} // namespace

std::optional<MemoryStatus> queryMemoryStatus() {
    struct sysinfo info;
    std::memset(&info, 0, sizeof info);
    if (sysinfo(&info) != 0 || info.totalram == 0)
        return std::nullopt;
    const std::uint64_t unit = info.mem_unit ? info.mem_unit : 1;
    const std::uint64_t total = static_cast<std::uint64_t>(info.totalram) * unit;
    std::uint64_t available = availableBytes().value_or(
        (static_cast<std::uint64_t>(info.freeram) + info.bufferram) * unit);
    if (available > total)
        available = total;
    MemoryStatus status;
    status.totalPhys = total;
    status.memoryLoad = static_cast<int>(((total - available) * 100 + total / 2) / total);
    return status;
}

} // namespace platform
