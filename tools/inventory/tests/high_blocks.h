// Zeroed blocks for the tool's test fakes from the tests' high allocator
// (support/high_memory.h): above 4 GiB at 8-byte pointers, so that an
// address the tool cut to 32 bits points at nothing the fake handed out.
// All are given back with the HighBlocks that took them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "support/high_memory.h"

namespace inventory::test {

// The lowest address a fake's block may have: 4 GiB at 8-byte pointers.
constexpr uint64_t kHighAddress = quorvix::test::kHighAddresses ? quorvix::test::kFourGiB : 0;

class HighBlocks {
public:
    // size zeroed bytes (at least 1), 16-byte aligned.
    uint8_t *Take(size_t size) {
        auto *p = static_cast<uint8_t *>(quorvix::test::HighAllocate(size));
        // A block below 4 GiB at 8-byte pointers would hide the faults the
        // tests are there to catch.
        if (!p || reinterpret_cast<uintptr_t>(p) < kHighAddress) std::abort();
        std::memset(p, 0, size ? size : 1);
        blocks_.emplace_back(p);
        return p;
    }

private:
    std::vector<std::unique_ptr<uint8_t[], quorvix::test::HighDelete>> blocks_;
};

}  // namespace inventory::test
