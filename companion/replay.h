// The replay companion's side: the image named by VEXOHWIO_IMAGE, and the
// log appended to the file named by VEXOHWIO_LOG.
#pragma once

#include <cstdint>

#include "heap.h"
#include "served_memory.h"

namespace vexohwio {

enum class Loaded {
    kServed,     // *out holds the image's view
    kNothing,    // no usable image (logged); every map call gives 0
    kNoMemory,   // the image cannot be held: the attach fails
};

// Reads VEXOHWIO_LOG and VEXOHWIO_IMAGE and builds what the image serves,
// logging the outcome ("load ok", "load short", "load missing", ...).
Loaded LoadReplayImage(const Heap &heap, ServedMemory *out);

// One log line each; a line that cannot be made is left out.  Physical
// addresses and lengths are written with 8 hex digits, the addresses handed
// out with as many as a pointer has (8 at x86, 16 at x64).
void LogMap(uint32_t physical, uint32_t length, uintptr_t address);
void LogUnmap(uintptr_t address, bool known);
void LogUnload();

// Gives back the log's path.
void ReleaseReplayLog(const Heap &heap);

}  // namespace vexohwio
