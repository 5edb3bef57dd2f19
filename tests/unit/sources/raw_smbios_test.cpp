// FetchRawAnswer, the one 'RSMB' fetch of the library, the system companion
// and the tool: which calls it makes, which buffers it asks for and gives
// back, and what it calls usable.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "sources/raw_smbios.h"

namespace quorvix {
namespace {

// A scripted service and heap, logging each call in order: "call N" (the
// buffer size), "heap N" (the block size), "free K" (block number K, from
// 1).  The service answers its results in turn (then the answer's size)
// and, as the real one does, writes only when the result fits the buffer;
// then it writes the first result bytes of the answer.
struct World {
    std::vector<uint8_t> answer;
    std::deque<uint32_t> results;
    size_t failing_allocation = 0;   // from 1; 0: none fails

    std::vector<std::string> log;
    std::vector<uint8_t *> blocks;   // by number - 1; null for a failed one
    std::vector<std::unique_ptr<uint8_t[]>> owned;

    RawAnswer Fetch() {
        return FetchRawAnswer(
            [this](uint32_t provider, uint32_t id, void *buffer, uint32_t size) -> uint32_t {
                log.push_back("call " + std::to_string(size));
                EXPECT_EQ(provider, kProviderRsmb);
                EXPECT_EQ(id, 0u);
                uint32_t result = static_cast<uint32_t>(answer.size());
                if (!results.empty()) {
                    result = results.front();
                    results.pop_front();
                }
                if (result <= size) std::memcpy(buffer, answer.data(), std::min<size_t>(result, answer.size()));
                return result;
            },
            [this](uint32_t size) -> void * {
                log.push_back("heap " + std::to_string(size));
                if (blocks.size() + 1 == failing_allocation) {
                    blocks.push_back(nullptr);
                    return nullptr;
                }
                // Filled with a byte the answer never holds, so that a read
                // of what the service did not write shows.
                owned.emplace_back(new uint8_t[size]);
                std::memset(owned.back().get(), 0xEE, size);
                blocks.push_back(owned.back().get());
                return blocks.back();
            },
            [this](void *block) {
                const auto at = std::find(blocks.begin(), blocks.end(), block);
                log.push_back(at == blocks.end() || !block ? "free ?"
                                                           : "free " + std::to_string(at - blocks.begin() + 1));
            });
    }
};

// An answer of size bytes: the header (version 3.4, docrev 0, Length
// length_field) and table bytes 0 to size - 9.
std::vector<uint8_t> Answer(uint32_t size, uint32_t length_field) {
    std::vector<uint8_t> a(size, 0);
    const uint8_t head[kRawHeaderSize] = {0,
                                          3,
                                          4,
                                          0,
                                          static_cast<uint8_t>(length_field),
                                          static_cast<uint8_t>(length_field >> 8),
                                          static_cast<uint8_t>(length_field >> 16),
                                          static_cast<uint8_t>(length_field >> 24)};
    std::memcpy(a.data(), head, std::min<size_t>(size, sizeof head));
    for (uint32_t i = kRawHeaderSize; i < size; ++i) a[i] = static_cast<uint8_t>(i);
    return a;
}

TEST(RawSmbiosFetch, TwoCallsAtMostAndWhatIsUsable) {
    const std::vector<std::string> one = {"heap 256", "call 256"};
    const std::vector<std::string> two = {"heap 256", "call 256", "free 1", "heap 600", "call 600"};
    struct Row {
        const char *what;
        uint32_t answer_size;
        uint32_t length_field;   // of the answer's header
        std::deque<uint32_t> results;
        size_t failing_allocation;
        std::vector<std::string> log;
        int buffer;   // the number of the block handed back; 0: none
        uint32_t written, table_length;
        bool grew;
    } rows[] = {
        {"fits the first buffer", 100, 92, {}, 0, one, 1, 100, 92, false},
        {"fills the first buffer exactly", 256, 248, {}, 0, one, 1, 256, 248, false},
        {"one byte more: a second buffer of its size", 257, 249, {}, 0,
         {"heap 256", "call 256", "free 1", "heap 257", "call 257"}, 2, 257, 249, false},
        {"a second buffer", 600, 592, {}, 0, two, 2, 600, 592, false},
        {"grows between the calls", 600, 592, {600, 601}, 0, two, 2, 0, 0, true},
        {"shrinks between the calls", 600, 592, {600, 500}, 0, two, 2, 500, 492, false},
        {"the service fails", 100, 92, {0}, 0, one, 1, 0, 0, false},
        {"the second call fails", 600, 592, {600, 0}, 0, two, 2, 0, 0, false},
        {"returns less than the header", 100, 92, {7}, 0, one, 1, 0, 0, false},
        {"returns the header alone", 100, 92, {8}, 0, one, 1, 8, 0, false},
        {"Length below what was written", 100, 10, {}, 0, one, 1, 100, 10, false},
        {"Length above what was written", 100, 5000, {}, 0, one, 1, 100, 92, false},
        {"no first buffer", 100, 92, {}, 1, {"heap 256"}, 0, 0, 0, false},
        {"no second buffer", 600, 592, {}, 2, {"heap 256", "call 256", "free 1", "heap 600"}, 0, 0, 0, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        World w;
        w.answer = Answer(row.answer_size, row.length_field);
        w.results = row.results;
        w.failing_allocation = row.failing_allocation;
        const RawAnswer raw = w.Fetch();

        EXPECT_EQ(w.log, row.log);
        EXPECT_EQ(raw.written, row.written);
        EXPECT_EQ(raw.table_length, row.table_length);
        EXPECT_EQ(raw.grew, row.grew);
        if (row.buffer == 0) {
            EXPECT_EQ(raw.buffer, nullptr);
            EXPECT_EQ(raw.size, 0u);
            continue;
        }
        ASSERT_EQ(raw.buffer, w.blocks.at(static_cast<size_t>(row.buffer - 1)));
        EXPECT_EQ(raw.size, row.buffer == 1 ? kRawFirstSize : row.answer_size);
        ASSERT_LE(raw.written, raw.size);
        EXPECT_TRUE(std::equal(raw.buffer, raw.buffer + raw.written, w.answer.begin()));
    }
}

}  // namespace
}  // namespace quorvix
