// Memory for the tool's test fakes.  At 8-byte pointers it lies above
// 4 GiB, so that an address the tool cut to 32 bits points at nothing the
// fake handed out: ordinary allocations under wine64 land below 4 GiB, where
// a truncating reader would pass every test.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <sys/mman.h>
#endif

namespace inventory::test {

// The first address above 4 GiB (0 at 4-byte pointers: every address will do).
constexpr uint64_t kHighAddress = sizeof(void *) == 8 ? uint64_t{1} << 32 : 0;

// Zeroed pages handed out in pieces, freed with the arena.
class HighMemory {
public:
    HighMemory() = default;
    HighMemory(const HighMemory &) = delete;
    HighMemory &operator=(const HighMemory &) = delete;
    ~HighMemory() {
        for (const Region &r : regions_) Free(r);
    }

    // size zeroed bytes, 16-byte aligned.
    uint8_t *Take(size_t size) {
        size = (size + 15) & ~size_t{15};
        if (regions_.empty() || regions_.back().size - used_ < size) {
            regions_.push_back(Allocate(size > kRegion ? size : kRegion));
            used_ = 0;
        }
        uint8_t *p = regions_.back().base + used_;
        used_ += size;
        return p;
    }

private:
    static constexpr size_t kRegion = size_t{1} << 20;
    struct Region {
        uint8_t *base;
        size_t size;
    };

    static Region Allocate(size_t size) {
#ifdef _WIN32
        // Top down: above 4 GiB in a 64-bit process, wine64's included.
        const DWORD top = sizeof(void *) == 8 ? MEM_TOP_DOWN : 0;
        void *p = VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT | top, PAGE_READWRITE);
#else
        // Linux places mappings of a 64-bit process near the top of its
        // address space, far above 4 GiB.
        void *p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) p = nullptr;
#endif
        // A fake below 4 GiB at 8-byte pointers would hide the faults the
        // tests are there to catch.
        if (!p || reinterpret_cast<uintptr_t>(p) < kHighAddress) std::abort();
        return {static_cast<uint8_t *>(p), size};
    }
    static void Free(const Region &r) {
#ifdef _WIN32
        VirtualFree(r.base, 0, MEM_RELEASE);
#else
        munmap(r.base, r.size);
#endif
    }

    std::vector<Region> regions_;
    size_t used_ = 0;
};

}  // namespace inventory::test
