// A heap for the companion's core in tests: counts the blocks it hands out
// and gives back, and fails every allocation from a chosen one on.  At x64
// every block lies above 4 GiB (support/high_memory.h), so an address the
// companion cut to 32 bits points elsewhere.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <set>

#include "heap.h"
#include "support/high_memory.h"

namespace vexohwio::test {

struct TestHeap {
    size_t allocations = 0;   // that succeeded
    size_t fail_from = 0;     // 1: the first allocation fails; 0: none does
    std::set<void *> live;

    Heap heap() {
        return Heap{[](void *c, uint32_t size) -> void * {
                        auto *self = static_cast<TestHeap *>(c);
                        if (self->fail_from && self->allocations + 1 >= self->fail_from) return nullptr;
                        void *block = quorvix::test::HighAllocate(size);
                        if (!block) return nullptr;
                        ++self->allocations;
                        self->live.insert(block);
                        return block;
                    },
                    [](void *c, void *block) {
                        auto *self = static_cast<TestHeap *>(c);
                        EXPECT_EQ(self->live.erase(block), 1u) << "a block given back twice or never handed out";
                        quorvix::test::HighRelease(block);
                    },
                    this};
    }
    ~TestHeap() { EXPECT_TRUE(live.empty()) << live.size() << " blocks never given back"; }
};

}  // namespace vexohwio::test
