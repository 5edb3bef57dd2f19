// The 64-bit test programs' own memory above 4 GiB.
//
// Under wine64 a process's heaps, malloc and VirtualAlloc hand out
// addresses below 4 GiB, so a library that kept an address in 32 bits
// would pass every test.  UseMemoryAbove4GiB, called first thing in main,
// reserves every free region below 4 GiB and takes what is left of the
// low parts of the process heap and of the C runtime's heap (the blocks
// stay with the process): from then on the library's heap calls
// (HeapAlloc on the process heap), malloc and new answer above 4 GiB, and
// canonical.h's text names any record address below.  A block freed later
// that was taken before may still be served again below, so what the test
// programs hand the library themselves (the fake platform's heap, its
// mappings, its records) comes from HighAllocate (support/high_memory.h).
// Elsewhere (32-bit and native programs, where a 64-bit heap lies above
// 4 GiB already) UseMemoryAbove4GiB does nothing.
#pragma once

#if defined(_WIN64)
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#endif

namespace quorvix::test {

#if defined(_WIN64)
namespace process_memory {

constexpr uintptr_t kLowLimit = uintptr_t{1} << 32;

inline void ReserveLowRegions() {
    MEMORY_BASIC_INFORMATION m;
    uintptr_t at = 0x10000;
    while (at < kLowLimit && VirtualQuery(reinterpret_cast<void *>(at), &m, sizeof m)) {
        const uintptr_t end = reinterpret_cast<uintptr_t>(m.BaseAddress) + m.RegionSize;
        if (m.State == MEM_FREE) {
            // Reservations start on the 64 KiB allocation granularity.
            const uintptr_t base = (reinterpret_cast<uintptr_t>(m.BaseAddress) + 0xFFFF) & ~uintptr_t{0xFFFF};
            const uintptr_t top = end < kLowLimit ? end : kLowLimit;
            if (top > base) VirtualAlloc(reinterpret_cast<void *>(base), top - base, MEM_RESERVE, PAGE_NOACCESS);
        }
        at = end;
    }
}

// Takes blocks of falling sizes from alloc until each size is served from
// above 4 GiB; the low ones are kept.
template <typename Alloc, typename Free>
void TakeLowBlocks(Alloc alloc, Free release) {
    for (size_t size = 65536; size >= 1; size /= 4) {
        for (;;) {
            void *p = alloc(size);
            if (!p) break;
            if (reinterpret_cast<uintptr_t>(p) >= kLowLimit) {
                release(p);
                break;
            }
        }
    }
}

}  // namespace process_memory

inline void UseMemoryAbove4GiB() {
    process_memory::ReserveLowRegions();
    const HANDLE heap = GetProcessHeap();
    process_memory::TakeLowBlocks([heap](size_t n) { return HeapAlloc(heap, 0, n); },
                                  [heap](void *p) { HeapFree(heap, 0, p); });
    process_memory::TakeLowBlocks([](size_t n) { return std::malloc(n); }, [](void *p) { std::free(p); });
}
#else
inline void UseMemoryAbove4GiB() {}
#endif

}  // namespace quorvix::test
