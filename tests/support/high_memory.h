// Memory above 4 GiB for the 64-bit test programs.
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
// mappings, its records) comes from HighAllocate: a heap of its own made
// after the low regions were reserved, all of it above 4 GiB.  Elsewhere
// (32-bit and native programs, where a 64-bit heap lies above 4 GiB
// already) UseMemoryAbove4GiB does nothing and HighAllocate is malloc.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#if defined(_WIN64)
#include <windows.h>
#endif

namespace quorvix::test {

#if defined(_WIN64)
namespace high_memory {

constexpr uintptr_t kFourGiB = uintptr_t{1} << 32;

inline void ReserveLowRegions() {
    MEMORY_BASIC_INFORMATION m;
    uintptr_t at = 0x10000;
    while (at < kFourGiB && VirtualQuery(reinterpret_cast<void *>(at), &m, sizeof m)) {
        const uintptr_t end = reinterpret_cast<uintptr_t>(m.BaseAddress) + m.RegionSize;
        if (m.State == MEM_FREE) {
            // Reservations start on the 64 KiB allocation granularity.
            const uintptr_t base = (reinterpret_cast<uintptr_t>(m.BaseAddress) + 0xFFFF) & ~uintptr_t{0xFFFF};
            const uintptr_t top = end < kFourGiB ? end : kFourGiB;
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
            if (reinterpret_cast<uintptr_t>(p) >= kFourGiB) {
                release(p);
                break;
            }
        }
    }
}

}  // namespace high_memory

inline HANDLE HighHeap() {
    static const HANDLE heap = [] {
        high_memory::ReserveLowRegions();
        return HeapCreate(0, 0, 0);
    }();
    return heap;
}
inline void *HighAllocate(size_t size) { return HeapAlloc(HighHeap(), 0, size ? size : 1); }
inline void HighRelease(void *block) {
    if (block) HeapFree(HighHeap(), 0, block);
}

inline void UseMemoryAbove4GiB() {
    HighHeap();   // the low regions reserved first
    const HANDLE heap = GetProcessHeap();
    high_memory::TakeLowBlocks([heap](size_t n) { return HeapAlloc(heap, 0, n); },
                               [heap](void *p) { HeapFree(heap, 0, p); });
    high_memory::TakeLowBlocks([](size_t n) { return std::malloc(n); }, [](void *p) { std::free(p); });
}
#else
inline void UseMemoryAbove4GiB() {}
inline void *HighAllocate(size_t size) { return std::malloc(size ? size : 1); }
inline void HighRelease(void *block) { std::free(block); }
#endif

struct HighBlockDeleter {
    void operator()(uint8_t *block) const { HighRelease(block); }
};

}  // namespace quorvix::test
