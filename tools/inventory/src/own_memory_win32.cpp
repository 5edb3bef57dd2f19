#include <windows.h>

#include "own_memory.h"

namespace inventory {

bool QueryOwnRegion(uintptr_t address, MemoryRegion *region) {
    MEMORY_BASIC_INFORMATION info;
    if (VirtualQuery(reinterpret_cast<const void *>(address), &info, sizeof info) == 0) return false;
    const DWORD readable = PAGE_READONLY | PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READ |
                           PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
    region->base = reinterpret_cast<uintptr_t>(info.BaseAddress);
    region->size = info.RegionSize;
    region->readable = info.State == MEM_COMMIT && (info.Protect & readable) && !(info.Protect & PAGE_GUARD);
    return true;
}

}  // namespace inventory
