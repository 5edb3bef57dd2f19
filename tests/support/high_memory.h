// Blocks above 4 GiB for the x64 test builds.  Ordinary allocations may all
// land below 4 GiB (under wine64 they do), where an address cut to 32 bits
// still works and every test would pass; these never do.  Each block has a
// mapping of its own, ends where an inaccessible page begins, and is
// unmapped when given back, so a read past its end or after its release
// faults.  Under AddressSanitizer at 64 bits they are its heap's blocks
// (which lie above 4 GiB and are checked byte by byte); at 4-byte pointers
// plain malloc blocks.  No gtest here: fuzzers use it too.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quorvix::test {

// Whether HighAllocate's blocks lie above 4 GiB in this build.
constexpr bool kHighAddresses = sizeof(void *) == 8;
constexpr uint64_t kFourGiB = 0x100000000ull;

// Whether address lies at or above 4 GiB (never at 4-byte pointers).
inline bool AboveFourGiB(uintptr_t address) {
#if UINTPTR_MAX > 0xFFFFFFFFu
    return address >= kFourGiB;
#else
    (void)address;
    return false;
#endif
}

// A block of size bytes (at least 1), 16-byte aligned, ending at most 15
// bytes before an inaccessible page; null when none can be had.
void *HighAllocate(size_t size);
// Gives back a block of HighAllocate; null is ignored.
void HighRelease(void *block);

// For std::unique_ptr<uint8_t[], HighDelete> of HighAllocate's blocks.
struct HighDelete {
    void operator()(void *block) const { HighRelease(block); }
};

}  // namespace quorvix::test
