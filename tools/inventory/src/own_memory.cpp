#include "own_memory.h"

#include <cstring>

#include "decode/bytes.h"

namespace inventory {

bool ReadOwnMemory(uintptr_t address, void *out, uint32_t size, const RegionQuery &query) {
    uintptr_t at = address;
    const uintptr_t end = at + size;
    if (end < at) return false;
    while (at < end) {
        MemoryRegion region;
        if (!query(at, &region) || !region.readable || at < region.base || at - region.base >= region.size)
            return false;
        at = region.base + region.size;
        if (at == 0) break;  // the region ends at the top of the address space
    }
    std::memcpy(out, quorvix::PointerFrom<const void>(address), size);
    return true;
}

}  // namespace inventory
