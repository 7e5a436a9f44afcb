// SPDX-FileCopyrightText: 2026 Zelvan developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/memory.h"

namespace platform {

namespace {
MemoryQuery current = nullptr;
}

std::optional<MemoryStatus> memoryStatus() { return current ? current() : queryMemoryStatus(); }

void setMemoryQuery(MemoryQuery query) { current = query; }

} // namespace platform
