// SPDX-FileCopyrightText: 2026 Zelvan developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/memory.h"

#include <windows.h>

namespace platform {

std::optional<MemoryStatus> queryMemoryStatus() {
    MEMORYSTATUSEX status;
    status.dwLength = sizeof status;
    if (!GlobalMemoryStatusEx(&status))
        return std::nullopt;
    return MemoryStatus{status.ullTotalPhys, static_cast<int>(status.dwMemoryLoad)};
}

} // namespace platform
