// What the companion's fuzz targets share: a heap that counts its live
// blocks, so that every input can be checked to give back all it took, and
// the check that turns a broken invariant into a crash libFuzzer reports.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "heap.h"

namespace vexohwio::fuzz {

inline size_t g_live = 0;   // blocks of CountingHeap() not given back

inline void *Allocate(void *, uint32_t n) {
    ++g_live;
    return std::malloc(n ? n : 1);
}

inline void Free(void *, void *p) {
    --g_live;
    std::free(p);
}

inline Heap CountingHeap() { return Heap{Allocate, Free, nullptr}; }

inline void Check(bool ok) {
    if (!ok) std::abort();
}

}  // namespace vexohwio::fuzz
