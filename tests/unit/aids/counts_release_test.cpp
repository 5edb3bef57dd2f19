// GetStructureCount after each source, and ReleaseRecords with a counting
// allocator that names every block it hands out and gets back.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "aids/aids.h"
#include "decode/decode.h"
#include "lifecycle/sequence.h"
#include "quorvix.h"
#include "sources/sources.h"
#include "support/decoded.h"
#include "support/fake_platform.h"
#include "support/table_builder.h"

namespace quorvix {
namespace {

using test::StringAt;
using test::CountingAllocator;
using test::CountingAllocatorGuard;
using test::FakePlatform;
using test::FakePlatformGuard;
using test::TableBuilder;

constexpr uint32_t kTableAddress = 0x000E2000;

std::vector<uint8_t> Processor() {
    std::vector<uint8_t> body(0x1A - 4, 0);
    body[0] = 1;   // socket designation: string 1
    return body;
}

// Three processors, a type 17, a system structure after them and a memory
// controller with two handles (a record and its handle array).
TableBuilder InventoryTable() {
    TableBuilder t;
    t.Add(4, 0x0400, Processor(), {"CPU0"});
    t.Add(4, 0x0401, Processor(), {"CPU1"});
    t.Add(17, 0x1100, std::vector<uint8_t>(0x11, 0));
    t.Add(4, 0x0402, Processor(), {"CPU2"});
    t.Add(1, 0x0100, {1, 0, 0, 0}, {"Maker"});
    std::vector<uint8_t> controller(15, 0);   // Length 19
    t.Add(5, 0x0500, controller);
    t.Add(127, 0xFEFF, {});
    return t;
}

bool Query(uint32_t code) {
    uint8_t buf[64];
    return test::QueryRecord(code, buf);
}

// ---- GetStructureCount --------------------------------------------------

TEST(StructureCount, CountsWhatTheBiosAreaWalkMet) {
    FakePlatform fake;
    FakePlatformGuard guard(fake);
    fake.ServeBiosTable(kTableAddress, InventoryTable().Bytes());
    ASSERT_TRUE(AttachSequence());
    for (int32_t type = 0; type < 16; ++type) {
        SCOPED_TRACE("type " + std::to_string(type));
        const int32_t expected = type == 4 ? 3 : type == 1 || type == 5 ? 1 : 0;
        EXPECT_EQ(GetStructureCount(type), expected);
    }
    // No counter outside 0 to 15: type 17 was met but has none.
    for (const int32_t type : {17, 16, 127, 255, -1, INT_MIN, INT_MAX}) {
        EXPECT_EQ(GetStructureCount(type), 0) << "type " << type;
    }
}

TEST(StructureCount, FirmwareTableLoadCountsNothing) {
    FakePlatform fake;
    FakePlatformGuard guard(fake);
    fake.version = {6, 2, 9200, 2};
    const TableBuilder t = InventoryTable();
    fake.SetFirmwareAnswer(t.Bytes());
    fake.ServeBiosTable(kTableAddress, t.Bytes());
    ASSERT_TRUE(AttachSequence());
    ASSERT_NE(ListHead(4), nullptr);   // the table was decoded
    for (int32_t type = 0; type < 16; ++type) EXPECT_EQ(GetStructureCount(type), 0) << "type " << type;
}

// ---- ReleaseRecords -----------------------------------------------------

TEST(ReleaseRecords, ReleasesTheEntryPointAndTheFirstRecordOfEachList) {
    FakePlatform fake;
    FakePlatformGuard guard(fake);
    CountingAllocator counter;
    CountingAllocatorGuard allocation(counter);
    fake.ServeBiosTable(kTableAddress, InventoryTable().Bytes());
    ASSERT_TRUE(AttachSequence());

    // In allocation order: the entry point, CPU0, the arena chunk that
    // every record of the code lists (kDetailRecords', the StructureRecords)
    // is carved from, CPU1, CPU2, the system record, the controller
    // record, its handle array.
    enum : size_t { kEp, kCpu0, kChunk, kCpu1, kCpu2, kSystem, kController, kHandles, kBlocks };
    ASSERT_EQ(counter.blocks.size(), size_t{kBlocks});
    ASSERT_EQ(LiveBlockCount(), size_t{kBlocks});
    ASSERT_NE(ListHead(4), nullptr);
    const uint8_t *cpu1 = RecordLink(4, ListHead(4));
    ASSERT_NE(cpu1, nullptr);
    const uint8_t *cpu2 = RecordLink(4, cpu1);
    ASSERT_NE(cpu2, nullptr);

    ReleaseRecords();
    // The entry point, then the lists of codes 2 to 17 in type order 1, 4,
    // 5: each first record, none of the records behind it, no handle array.
    // Then the code lists (kDetailRecords', the StructureRecords) whole: their chunk.
    std::vector<void *> expected;
    for (size_t b : {kEp, kSystem, kCpu0, kController, kChunk}) expected.push_back(counter.blocks[b]);
    EXPECT_EQ(counter.released, expected);
    EXPECT_EQ(LiveBlockCount(), 3u);
    // What stays is intact: the second and third processors, still chained.
    EXPECT_STREQ(StringAt(cpu1, offsetof(ProcessorRecord, SocketDesignation)), "CPU1");
    EXPECT_STREQ(StringAt(cpu2, offsetof(ProcessorRecord, SocketDesignation)), "CPU2");
    EXPECT_EQ(RecordLink(4, cpu1), cpu2);

    // Nothing refers to a released record any more.
    for (uint32_t code = 1; code <= 17; ++code) EXPECT_FALSE(Query(code)) << "code " << code;
    for (const RecordSpec &record : kDetailRecords) EXPECT_FALSE(Query(record.code)) << record.code;
    for (uint32_t type : {1u, 4u, 17u, 127u}) EXPECT_FALSE(Query(VEXO_QUERY_STRUCTURE(type))) << type;
    EXPECT_TRUE(Query(VEXO_QUERY_LIBRARY_INFO));
    for (unsigned list = 0; list < kListCount; ++list) {
        EXPECT_EQ(g_decode.heads[list], nullptr);
        EXPECT_EQ(g_decode.tails[list], nullptr);
    }
    EXPECT_EQ(g_decode.entry_point, nullptr);

    // A second release releases nothing.
    ReleaseRecords();
    EXPECT_EQ(counter.released.size(), expected.size());

    // The counts and the table are left alone.
    EXPECT_EQ(GetStructureCount(4), 3);

    // The reset still frees what the release left behind.
    ResetLibraryState();
    EXPECT_EQ(counter.live(), 0u);
    EXPECT_EQ(LiveBlockCount(), 0u);
}

TEST(ReleaseRecords, LaterAppendStartsAFreshList) {
    FakePlatform fake;
    FakePlatformGuard guard(fake);
    CountingAllocator counter;
    CountingAllocatorGuard allocation(counter);
    const TableBuilder t = InventoryTable();
    ASSERT_TRUE(WalkStructureTable(t.Bytes().data(), t.Offset()));
    ReleaseRecords();
    // The first records of types 1, 4 and 5 (no entry point), and the
    // chunk of the code lists' records.
    EXPECT_EQ(counter.released.size(), 3u + 1);

    // A new walk appends to empty lists, never to a released tail.
    TableBuilder more;
    more.Add(4, 0x0410, Processor(), {"CPU9"});
    ASSERT_TRUE(WalkStructureTable(more.Bytes().data(), more.Offset()));
    const uint8_t *cpu = ListHead(4);
    ASSERT_NE(cpu, nullptr);
    EXPECT_STREQ(StringAt(cpu, offsetof(ProcessorRecord, SocketDesignation)), "CPU9");
    EXPECT_EQ(RecordLink(4, cpu), nullptr);
    EXPECT_TRUE(Query(6));
    EXPECT_FALSE(Query(3));
}

// The newest block released first, then the reset: the release must
// unchain it, or the reset frees it a second time.
TEST(ReleaseRecords, TheResetAfterReleasingTheNewestBlockFreesEachBlockOnce) {
    FakePlatform fake;
    FakePlatformGuard guard(fake);
    CountingAllocator counter;
    CountingAllocatorGuard allocation(counter);
    TableBuilder t;
    t.Add(1, 0x0100, {1, 0, 0, 0}, {"Maker"});
    ASSERT_TRUE(WalkStructureTable(t.Bytes().data(), t.Offset()));
    ASSERT_EQ(counter.blocks.size(), 2u);   // the record, then the chunk of its StructureRecord
    ReleaseRecords();
    EXPECT_EQ(counter.released.size(), 2u);
    EXPECT_EQ(counter.released.back(), counter.blocks.back());   // the newest block
    EXPECT_EQ(LiveBlockCount(), 0u);
    ResetLibraryState();
    EXPECT_EQ(counter.released.size(), 2u);
    EXPECT_EQ(counter.live(), 0u);
}

TEST(ReleaseRecords, NothingLoadedReleasesNothing) {
    FakePlatform fake;
    FakePlatformGuard guard(fake);
    CountingAllocator counter;
    CountingAllocatorGuard allocation(counter);
    ReleaseRecords();
    EXPECT_TRUE(counter.released.empty());
}

}  // namespace
}  // namespace quorvix
