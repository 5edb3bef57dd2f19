// A heap for the companion's core in tests: counts the blocks it hands out
// and gives back, and fails every allocation from a chosen one on.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <set>

#include "heap.h"

namespace vexohwio::test {

struct TestHeap {
    size_t allocations = 0;   // that succeeded
    size_t fail_from = 0;     // 1: the first allocation fails; 0: none does
    std::set<void *> live;

    Heap heap() {
        return Heap{[](void *c, uint32_t size) -> void * {
                        auto *self = static_cast<TestHeap *>(c);
                        if (self->fail_from && self->allocations + 1 >= self->fail_from) return nullptr;
                        void *block = std::malloc(size ? size : 1);
                        if (!block) return nullptr;
                        ++self->allocations;
                        self->live.insert(block);
                        return block;
                    },
                    [](void *c, void *block) {
                        auto *self = static_cast<TestHeap *>(c);
                        EXPECT_EQ(self->live.erase(block), 1u) << "a block given back twice or never handed out";
                        std::free(block);
                    },
                    this};
    }
    ~TestHeap() { EXPECT_TRUE(live.empty()) << live.size() << " blocks never given back"; }
};

}  // namespace vexohwio::test
