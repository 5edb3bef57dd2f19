// The one allocator of the companion: a plain heap behind two functions, so
// that the DLLs allocate from the process heap (nothing of the C++ runtime
// library, nothing that outlives an unload) and tests can fail any
// allocation.  No Windows header.
#pragma once

#include <cstdint>

namespace vexohwio {

struct Heap {
    // A block of size bytes (not zeroed), or null.
    void *(*allocate)(void *context, uint32_t size);
    // Gives back a block from allocate; null is ignored.
    void (*release)(void *context, void *block);
    void *context;

    void *Allocate(uint32_t size) const { return allocate(context, size); }
    void Release(void *block) const {
        if (block) release(context, block);
    }
};

}  // namespace vexohwio
