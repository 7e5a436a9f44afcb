// The operating system's memory figures, behind one call so that each platform has its
// own small implementation. Nothing here formats or caches the figures.
#pragma once

#include <cstdint>
#include <optional>

namespace kit {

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

} // namespace kit
