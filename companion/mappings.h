// What the companion holds between attach and detach, and its two exports'
// work: the served memory (held bytes) or the physical-memory section, and
// the live mappings.  No Windows header; tested natively.
#pragma once

#include <cstdint>

#include "heap.h"
#include "physical_section.h"
#include "served_memory.h"

namespace vexohwio {

// One live mapping: the address the map call returned (pointer-wide: at x64
// it lies anywhere in the process), and for a section view what the unmap
// call gives back (null for held memory).
struct Mapping {
    uintptr_t address;
    const uint8_t *view;
};

struct Companion {
    Heap heap;
    ServedMemory memory;       // what is served when the section is not open
    PhysicalSection section;   // open: every map call goes to the section
    Mapping *live;             // a heap block of capacity entries, count in use
    uint32_t count;
    uint32_t capacity;
};

// An empty companion: every map call gives 0 until memory or section is set.
void InitCompanion(const Heap &heap, Companion *c);

// The map call: the address of the range, or 0; a non-zero result is
// remembered until UnmapRange.  A mapping that cannot be remembered (no
// memory) gives 0.
uintptr_t MapRange(Companion *c, uint32_t physical, uint32_t length);

// The unmap call: false (and nothing done) for an address MapRange never
// returned or one already unmapped as often as it was mapped.  A section
// view is unmapped here.
bool UnmapRange(Companion *c, uintptr_t address);

// Unmaps every live view, closes the section, gives back every block: the
// companion is empty again.
void ReleaseCompanion(Companion *c);

}  // namespace vexohwio
