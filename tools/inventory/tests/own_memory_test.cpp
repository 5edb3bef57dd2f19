// Reading the tool's own memory at a library address: only where the system
// says every byte is readable, and at the whole address (above 4 GiB at
// 8-byte pointers, so that an address cut to 32 bits reads nothing).
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

#include "high_blocks.h"
#include "own_memory.h"

namespace inventory {
namespace {

constexpr uintptr_t kPage = 4096;

// Four pages as a system would describe them: a readable one, one that is
// not, and two readable regions that meet.  Nothing else is known.
struct Pages {
    test::HighBlocks memory;
    uint8_t *bytes = memory.Take(4 * kPage);
    uintptr_t base = reinterpret_cast<uintptr_t>(bytes);
    std::vector<MemoryRegion> regions{{base, kPage, true},
                                      {base + kPage, kPage, false},
                                      {base + 2 * kPage, 100, true},
                                      {base + 2 * kPage + 100, 2 * kPage - 100, true}};
    Pages() {
        for (uintptr_t i = 0; i < 4 * kPage; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + 1);
    }
    RegionQuery Query() const {
        return [this](uintptr_t at, MemoryRegion *region) {
            for (const MemoryRegion &r : regions)
                if (at >= r.base && at - r.base < r.size) {
                    *region = r;
                    return true;
                }
            return false;
        };
    }
};

TEST(OwnMemory, ReadsOnlyWhereEveryByteIsReadable) {
    const Pages pages;
    EXPECT_GE(pages.base, test::kHighAddress);
    struct Case {
        const char *what;
        uintptr_t offset;
        uint32_t size;
        bool read;
    } const cases[] = {
        {"inside the first page", 16, 64, true},
        {"to the first page's last byte", kPage - 8, 8, true},
        {"one byte into the unreadable page", kPage - 8, 9, false},
        {"inside the unreadable page", kPage + 10, 1, false},
        {"across two readable regions", 2 * kPage + 90, 20, true},
        {"to the last readable byte", 4 * kPage - 4, 4, true},
        {"one byte past what the system knows", 4 * kPage - 4, 5, false},
        {"no bytes", 20, 0, true},
    };
    for (const Case &c : cases) {
        std::vector<uint8_t> out(c.size + 1, 0xEE);
        EXPECT_EQ(ReadOwnMemory(pages.base + c.offset, out.data(), c.size, pages.Query()), c.read) << c.what;
        if (c.read)
            EXPECT_EQ(std::memcmp(out.data(), pages.bytes + c.offset, c.size), 0) << c.what;
        else
            EXPECT_EQ(out, std::vector<uint8_t>(c.size + 1, 0xEE)) << c.what << ": nothing copied";
        EXPECT_EQ(out[c.size], 0xEE) << c.what << ": no byte beyond the size";
    }
}

// A range that wraps past the top of the address space is refused before
// the system is asked anything.
TEST(OwnMemory, ARangeThatWrapsIsRefused) {
    bool asked = false;
    const RegionQuery query = [&asked](uintptr_t, MemoryRegion *) {
        asked = true;
        return false;
    };
    uint8_t out[8];
    EXPECT_FALSE(ReadOwnMemory(UINTPTR_MAX - 3, out, sizeof out, query));
    EXPECT_FALSE(asked);
}

#ifdef _WIN32
// The system's own answer (VirtualQuery) for pages of this process: a
// committed page reads, a page without access and a guard page do not.
TEST(OwnMemory, TheSystemsAnswerForThisProcess) {
    test::HighBlocks memory;
    // Three whole pages inside the block, whatever its alignment.
    const auto base = (reinterpret_cast<uintptr_t>(memory.Take(4 * kPage)) + kPage - 1) & ~(kPage - 1);
    uint8_t *bytes = reinterpret_cast<uint8_t *>(base);
    std::memset(bytes, 0x5A, kPage);
    DWORD old = 0;
    ASSERT_TRUE(VirtualProtect(bytes + kPage, kPage, PAGE_NOACCESS, &old));
    ASSERT_TRUE(VirtualProtect(bytes + 2 * kPage, kPage, PAGE_READWRITE | PAGE_GUARD, &old));
    uint8_t out[16] = {};
    EXPECT_TRUE(ReadOwnMemory(base + kPage - sizeof out, out, sizeof out, QueryOwnRegion));
    EXPECT_EQ(out[0], 0x5A);
    EXPECT_FALSE(ReadOwnMemory(base + kPage - 8, out, sizeof out, QueryOwnRegion));
    EXPECT_FALSE(ReadOwnMemory(base + 2 * kPage, out, sizeof out, QueryOwnRegion));
    ASSERT_TRUE(VirtualProtect(bytes + kPage, 2 * kPage, PAGE_READWRITE, &old));
}
#endif

}  // namespace
}  // namespace inventory
