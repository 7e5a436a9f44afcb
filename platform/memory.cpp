#include "platform/memory.h"

namespace platform {

namespace {
MemoryQuery current = nullptr;
}

std::optional<MemoryStatus> memoryStatus() { return current ? current() : queryMemoryStatus(); }

void setMemoryQuery(MemoryQuery query) { current = query; }

} // namespace platform
