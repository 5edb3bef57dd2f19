// Reading the tool's own memory at an address the library gave, only where
// the system says every byte is committed and readable: a wrong address in
// a record becomes a warning, never a fault.  No Windows header: the system
// is asked through query (VirtualQuery in the tool, own_memory_win32.cpp).
#pragma once

#include <cstdint>
#include <functional>

namespace inventory {

// The run of pages that holds an address, as the system describes it.
struct MemoryRegion {
    uintptr_t base = 0;
    uintptr_t size = 0;     // base + size may be 0: the region ends at the top of the address space
    bool readable = false;  // committed, readable and no guard page
};

// The region holding address into *region; false when the system tells nothing.
using RegionQuery = std::function<bool(uintptr_t address, MemoryRegion *region)>;

// Copies size bytes at address into out when all of them lie in readable
// regions; false (out untouched) when any does not, or the range wraps.
bool ReadOwnMemory(uintptr_t address, void *out, uint32_t size, const RegionQuery &query);

#ifdef _WIN32
// The region holding address, from VirtualQuery.
bool QueryOwnRegion(uintptr_t address, MemoryRegion *region);
#endif

}  // namespace inventory
