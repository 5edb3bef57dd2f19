// What the companion serves from bytes it holds: the map rules, the live
// mappings, the one view builder (from a firmware-table answer here; the
// capture formats in capture_test.cpp), the 65,535-byte rule, flat images,
// and what a failed allocation leaves.
#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "decode/bytes.h"
#include "captures.h"
#include "mappings.h"
#include "served_memory.h"
#include "support/table_builder.h"
#include "test_heap.h"

namespace vexohwio {
namespace {

using quorvix::test::TableBuilder;
using test::TestHeap;


uint8_t Sum(const uint8_t *p, size_t n) {
    uint8_t s = 0;
    for (size_t i = 0; i < n; ++i) s = static_cast<uint8_t>(s + p[i]);
    return s;
}

std::vector<uint8_t> Slice(const std::vector<uint8_t> &v, size_t from, size_t n) {
    return std::vector<uint8_t>(v.data() + from, v.data() + from + n);
}

// Served memory that gives its blocks back before its heap checks for leaks.
struct Held {
    TestHeap th;
    ServedMemory m{};
    ~Held() { Release(th.heap(), &m); }
};

// One region of size bytes of 0xAB at base.
void OneRegion(Held *h, uint32_t base, uint32_t size) {
    auto *bytes = static_cast<uint8_t *>(h->th.heap().Allocate(size));
    std::memset(bytes, 0xAB, size);
    h->m.regions[0] = Region{base, size, bytes};
    h->m.count = 1;
}

uintptr_t Address(const uint8_t *p) { return reinterpret_cast<uintptr_t>(p); }

// ---- map rules -------------------------------------------------------------

struct MapCase {
    const char *name;
    uint32_t base, size;       // the one served region
    uint32_t physical, length; // the request
    bool served;
};

class MapRules : public ::testing::TestWithParam<MapCase> {};

TEST_P(MapRules, ServesExactlyTheRangesInsideTheRegion) {
    const MapCase &c = GetParam();
    Held h;
    OneRegion(&h, c.base, c.size);
    const uint8_t *p = Find(h.m, c.physical, c.length);
    if (c.served) {
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p, h.m.regions[0].bytes + (c.physical - c.base));
    } else {
        EXPECT_EQ(p, nullptr);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Companion, MapRules,
    ::testing::Values(
        MapCase{"whole_region", 0xF0000, 0x10000, 0xF0000, 0x10000, true},
        MapCase{"bios_area_as_the_library_asks", 0xF0000, 0x10000, 0xF0000, 0xFFFE, true},
        MapCase{"zero_bytes_inside", 0x100000, 0x1000, 0x100800, 0, true},
        MapCase{"zero_bytes_at_the_end", 0x100000, 0x1000, 0x101000, 0, true},
        MapCase{"zero_bytes_outside", 0x100000, 0x1000, 0x200000, 0, false},
        MapCase{"one_byte_past_the_end", 0xF0000, 0x10000, 0xF0000, 0x10001, false},
        MapCase{"starts_below", 0xF0000, 0x10000, 0xEFFFF, 2, false},
        MapCase{"outside", 0xF0000, 0x10000, 0x100000, 16, false},
        MapCase{"ends_exactly_at_4_GiB", 0xFFFFF000, 0x1000, 0xFFFFF000, 0x1000, true},
        MapCase{"wraps_past_4_GiB", 0xFFFFF000, 0x1000, 0xFFFFFFF0, 0x20, false},
        MapCase{"length_wraps_to_the_start", 0, 0x1000, 0x10, 0xFFFFFFF8, false}),
    [](const ::testing::TestParamInfo<MapCase> &i) { return std::string(i.param.name); });

// ---- live mappings ---------------------------------------------------------

TEST(Mappings, UnmapEndsOnlyWhatMapReturned) {
    TestHeap th;
    Companion c;
    InitCompanion(th.heap(), &c);
    auto *bytes = static_cast<uint8_t *>(th.heap().Allocate(0x10000));
    std::memset(bytes, 0xAB, 0x10000);
    c.memory.regions[0] = Region{0xF0000, 0x10000, bytes};
    c.memory.count = 1;

    EXPECT_EQ(MapRange(&c, 0x100000, 4), 0u);   // a failed map is not remembered
    EXPECT_EQ(c.count, 0u);
    const uintptr_t a = MapRange(&c, 0xF0000, 0xFFFE);
    const uintptr_t b = MapRange(&c, 0xF0000, 0xFFFE);
    // The whole address of the bytes (above 4 GiB at x64: no cut to 32 bits).
    EXPECT_EQ(a, Address(bytes));
    EXPECT_TRUE(!quorvix::test::kHighAddresses || quorvix::test::AboveFourGiB(a)) << std::hex << a;
    EXPECT_EQ(a, b);
    EXPECT_EQ(c.count, 2u);

    EXPECT_FALSE(UnmapRange(&c, a + 1));   // never returned: ignored
    EXPECT_FALSE(UnmapRange(&c, 0));
    EXPECT_EQ(c.count, 2u);
    EXPECT_TRUE(UnmapRange(&c, a));
    EXPECT_TRUE(UnmapRange(&c, b));
    EXPECT_FALSE(UnmapRange(&c, a));       // already ended as often as it was made
    EXPECT_EQ(c.count, 0u);
    // The bytes stay readable: the library keeps its table mapping for ever.
    EXPECT_EQ(*Find(c.memory, 0xF0000, 1), 0xAB);
    ReleaseCompanion(&c);
    EXPECT_EQ(c.memory.count, 0u);
}

// Many live mappings grow the list; when it cannot grow, the map call gives
// 0 (and what was mapped stays), and every block is given back at release.
TEST(Mappings, ListGrowsAndAFailedGrowthGivesZero) {
    TestHeap th;
    Companion c;
    InitCompanion(th.heap(), &c);
    auto *bytes = static_cast<uint8_t *>(th.heap().Allocate(0x1000));
    c.memory.regions[0] = Region{0x100000, 0x1000, bytes};
    c.memory.count = 1;
    for (uint32_t i = 0; i < 100; ++i) ASSERT_EQ(MapRange(&c, 0x100000 + i, 1), Address(bytes) + i);
    ASSERT_EQ(c.count, 100u);
    th.fail_from = th.allocations + 1;
    uint32_t failed = 0;
    for (uint32_t i = 0; i < 100; ++i) failed += MapRange(&c, 0x100000, 1) == 0 ? 1u : 0u;
    EXPECT_GT(failed, 0u);
    EXPECT_EQ(c.count, 100u + (100u - failed));
    EXPECT_TRUE(UnmapRange(&c, Address(bytes) + 99));
    ReleaseCompanion(&c);
}

// ---- the view of a firmware-table answer -----------------------------------

// A RawSMBIOSData answer: version bytes, Length, then the table.
std::vector<uint8_t> Answer(uint8_t major, uint8_t minor, uint32_t length, const std::vector<uint8_t> &table) {
    std::vector<uint8_t> a(8 + table.size(), 0);
    a[1] = major;
    a[2] = minor;
    for (size_t i = 0; i < 4; ++i) a[4 + i] = static_cast<uint8_t>(length >> (8 * i));
    if (!table.empty()) std::memcpy(&a[8], table.data(), table.size());
    return a;
}

struct Served {
    std::vector<uint8_t> sm;      // the "_SM_" entry point at 0xF0000
    std::vector<uint8_t> ep;      // its "_DMI_" part, the 15 bytes at 0xF0010
    std::vector<uint8_t> table;   // the table length bytes at the entry point's address
};

Served Read(const ServedMemory &m) {
    Served s;
    const uint8_t *sm = Find(m, kBiosAreaBase, kSmEntryPointSize);
    if (!sm) throw std::runtime_error("no entry point served");
    s.sm.assign(sm, sm + kSmEntryPointSize);
    const uint8_t *ep = sm + 0x10;
    s.ep.assign(ep, ep + 15);
    const uint32_t length = quorvix::GetU16(ep + 6);
    const uint8_t *t = Find(m, quorvix::GetU32(ep + 8), length);
    if (!t) throw std::runtime_error("the table is not served where the entry point says");
    s.table.assign(t, t + length);
    return s;
}

// What the system companion serves for an answer of which written bytes came.
void ServeAnswer(Held *h, const std::vector<uint8_t> &answer, uint32_t written) {
    CapturedTable t;
    ASSERT_TRUE(ReadServiceBlob(answer.data(), written, &t));
    ASSERT_TRUE(BuildTableView(h->th.heap(), t, &h->m));
}

TEST(Synthesis, EntryPointDescribesTheServiceTable) {
    TableBuilder t;
    t.Add(0, 0x0000, {1, 2, 0, 0xE8}, {"Vendor", "1.0"});
    t.Add(1, 0x0100, {1, 2, 0, 0}, {"Maker", "Model"});
    t.Add(127, 0xFEFF, {});
    const std::vector<uint8_t> answer = Answer(2, 8, t.Offset(), t.Bytes());
    Held h;
    ServeAnswer(&h, answer, static_cast<uint32_t>(answer.size()));
    const Served s = Read(h.m);

    EXPECT_EQ(std::string(s.sm.begin(), s.sm.begin() + 4), "_SM_");
    EXPECT_EQ(Sum(s.sm.data(), kSmEntryPointSize), 0) << "checksum of the whole entry point";
    EXPECT_EQ(s.sm[5], kSmEntryPointSize);
    EXPECT_EQ(s.sm[6], 2) << "SMBIOS major";
    EXPECT_EQ(s.sm[7], 8) << "SMBIOS minor";
    EXPECT_EQ(quorvix::GetU16(&s.sm[8]), 8u + 6 + 6 + 1) << "the largest structure: type 1";
    EXPECT_EQ(std::string(s.ep.begin(), s.ep.begin() + 5), "_DMI_");
    EXPECT_EQ(Sum(s.ep.data(), 15), 0) << "checksum";
    EXPECT_EQ(quorvix::GetU16(&s.ep[6]), t.Offset());
    EXPECT_EQ(quorvix::GetU32(&s.ep[8]), kServedTableBase);
    EXPECT_EQ(quorvix::GetU16(&s.ep[12]), 3u) << "structure count";
    EXPECT_EQ(s.ep[14], 0x28) << "BCD revision from the header's 2.8";
    EXPECT_EQ(s.table, t.Bytes());
    // Nothing else in the BIOS area looks like an entry point, and the rest
    // of the table's page reads as 0.
    for (uint32_t off = 32; off < kBiosAreaSize; off += 16)
        ASSERT_NE(std::memcmp(Find(h.m, kBiosAreaBase + off, 5), "_DMI_", 5), 0) << off;
    EXPECT_EQ(*Find(h.m, kServedTableBase + t.Offset(), 1), 0);
    EXPECT_EQ(Find(h.m, kServedTableBase, kPageSize + 1), nullptr);
}

// The answer's version goes whole into the "_SM_" entry point, where the
// library reads it; the "_DMI_" part's BCD byte says the highest version
// its nibbles can that is not above it.
TEST(Synthesis, VersionIsKeptWholeAndTheBcdRevisionNeverSaysMore) {
    struct Row {
        uint8_t major, minor, bcd;
    } rows[] = {{2, 8, 0x28}, {3, 0, 0x30}, {0, 0, 0x00}, {2, 9, 0x29},   {2, 10, 0x29},
                {2, 31, 0x29}, {2, 33, 0x29}, {2, 51, 0x29}, {3, 10, 0x39}, {10, 2, 0x99}};
    TableBuilder t;
    t.Add(1, 0x0100, {1, 2, 0, 0}, {"Maker", "Model"});
    for (const Row &row : rows) {
        SCOPED_TRACE(std::to_string(row.major) + "." + std::to_string(row.minor));
        Held h;
        ServeAnswer(&h, Answer(row.major, row.minor, t.Offset(), t.Bytes()), t.Offset() + 8);
        const Served s = Read(h.m);
        EXPECT_EQ(s.sm[6], row.major);
        EXPECT_EQ(s.sm[7], row.minor);
        EXPECT_EQ(s.ep[14], row.bcd);
        EXPECT_EQ(Sum(s.sm.data(), kSmEntryPointSize), 0);
        EXPECT_EQ(Sum(s.ep.data(), kDmiEntryPointSize), 0);
    }
}

struct LengthCase {
    const char *name;
    uint32_t header_length;   // what Length says
    uint32_t table_bytes;     // what the answer carries after the header
    uint32_t served;
};

class SynthesisLength : public ::testing::TestWithParam<LengthCase> {};

TEST_P(SynthesisLength, TakesTheSmallerOfLengthAndWhatWasWritten) {
    const LengthCase &c = GetParam();
    TableBuilder t;
    while (t.Offset() < c.table_bytes) t.Add(1, 0x0100, {1, 0, 0, 0}, {"x"});
    std::vector<uint8_t> table = t.Bytes();
    table.resize(c.table_bytes);
    const std::vector<uint8_t> answer = Answer(3, 2, c.header_length, table);
    Held h;
    ServeAnswer(&h, answer, static_cast<uint32_t>(answer.size()));
    const Served s = Read(h.m);
    EXPECT_EQ(quorvix::GetU16(&s.ep[6]), c.served);
    EXPECT_EQ(s.ep[14], 0x32);
    EXPECT_EQ(Sum(s.ep.data(), 15), 0);
    EXPECT_EQ(s.table, Slice(table, 0, c.served));
    // The library asks for 0 bytes at the table address of an empty table.
    EXPECT_NE(Find(h.m, quorvix::GetU32(&s.ep[8]), 0), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Companion, SynthesisLength,
    ::testing::Values(LengthCase{"length_as_written", 40, 40, 40},
                      LengthCase{"length_claims_more_than_written", 4000, 40, 40},
                      LengthCase{"length_below_what_was_written", 20, 40, 20},
                      LengthCase{"header_only", 0, 0, 0},
                      LengthCase{"header_only_with_a_lying_length", 512, 0, 0}),
    [](const ::testing::TestParamInfo<LengthCase> &i) { return std::string(i.param.name); });

TEST(Synthesis, NothingToServeBelowTheHeader) {
    const std::vector<uint8_t> answer = Answer(2, 7, 0, {});
    CapturedTable t;
    for (uint32_t written : {0u, 1u, 7u}) EXPECT_FALSE(ReadServiceBlob(answer.data(), written, &t)) << written;
    EXPECT_FALSE(ReadServiceBlob(nullptr, 100, &t));
}

// Structures of 200 bytes (Length 196 + one 2-byte string + NUL + NUL).
std::vector<uint8_t> BigTable(uint32_t at_least) {
    TableBuilder t;
    for (uint16_t n = 0; t.Offset() < at_least; ++n) t.Add(2, n, std::vector<uint8_t>(192, 0x11), {"ab"});
    return t.Bytes();
}

TEST(Synthesis, TableOver64KiBEndsAtTheLastWholeStructureThatFits) {
    const std::vector<uint8_t> table = BigTable(70000);
    const uint32_t each = 200;
    ASSERT_EQ(table.size() % each, 0u);
    const std::vector<uint8_t> answer = Answer(3, 4, static_cast<uint32_t>(table.size()), table);
    Held h;
    ServeAnswer(&h, answer, static_cast<uint32_t>(answer.size()));
    const Served s = Read(h.m);
    const uint32_t fit = 65535 / each;   // 327 whole structures, 65,400 bytes
    EXPECT_EQ(quorvix::GetU16(&s.ep[6]), fit * each);
    EXPECT_EQ(quorvix::GetU16(&s.ep[12]), fit);
    EXPECT_EQ(Sum(s.ep.data(), 15), 0);
    EXPECT_EQ(s.table, Slice(table, 0, fit * each));
}

TEST(Synthesis, CutCountsAndKeepsTheEdgeCases) {
    // Exactly 65,535 bytes stay whole; one byte more loses nothing whole.
    TableBuilder t;
    while (t.Offset() + 300 < 65535) t.Add(1, 1, std::vector<uint8_t>(200, 1), {"s"});
    const uint32_t tail = 65535 - t.Offset() - 4 - 2;   // header, string, NUL, NUL: ends at 65,535
    t.AddWithLength(3, 4, 3, {}, {std::string(tail, 'z')});
    ASSERT_EQ(t.Offset(), 65535u);
    const LegacyTable whole = CutForLegacyEntryPoint(t.Bytes().data(), t.Offset());
    EXPECT_EQ(whole.length, 65535u);
    t.Raw({0x7F});
    const LegacyTable cut = CutForLegacyEntryPoint(t.Bytes().data(), t.Offset());
    EXPECT_EQ(cut.length, 65535u) << "a stray byte after the last whole structure";
    EXPECT_EQ(cut.structures, whole.structures);

    // A broken structure past 65,535 bytes: cut before it all the same.  One
    // before the limit ends the count (and the cut) there.
    std::vector<uint8_t> big = BigTable(70000);
    big[200 * 5 + 1] = 2;   // the sixth structure's Length below 4
    const LegacyTable broken = CutForLegacyEntryPoint(big.data(), static_cast<uint32_t>(big.size()));
    EXPECT_EQ(broken.length, 200u * 5);
    EXPECT_EQ(broken.structures, 5u);
    big.resize(1000 + 100);   // a short table keeps its bytes but counts whole structures only
    const LegacyTable short_broken = CutForLegacyEntryPoint(big.data(), 1100);
    EXPECT_EQ(short_broken.length, 1100u);
    EXPECT_EQ(short_broken.structures, 5u);
}

// Either block of the view missing: false, nothing kept, nothing served.
TEST(Synthesis, AFailedAllocationKeepsNothing) {
    TableBuilder t;
    t.Add(1, 0x0100, {1, 0, 0, 0}, {"x"});
    const std::vector<uint8_t> answer = Answer(2, 8, t.Offset(), t.Bytes());
    CapturedTable table;
    ASSERT_TRUE(ReadServiceBlob(answer.data(), static_cast<uint32_t>(answer.size()), &table));
    for (size_t fail_from : {1u, 2u}) {
        SCOPED_TRACE(fail_from);
        Held h;
        h.th.fail_from = fail_from;
        EXPECT_FALSE(BuildTableView(h.th.heap(), table, &h.m));
        EXPECT_EQ(h.m.count, 0u);
        EXPECT_TRUE(h.th.live.empty());
        EXPECT_EQ(Find(h.m, kBiosAreaBase, 0), nullptr);
    }
}

// ---- flat images -----------------------------------------------------------

TEST(FlatImage, IsPhysicalMemoryFromZero) {
    Held h;
    const uint32_t size = 0x100000;
    auto *image = static_cast<uint8_t *>(h.th.heap().Allocate(size));
    std::memset(image, 0, size);
    std::memcpy(image + 0xF5A30, "_DMI_", 5);
    image[0x5000] = 0x42;
    ServeFlatImage(image, size, &h.m);   // the memory now owns the block
    ASSERT_NE(Find(h.m, 0xF5A30, 5), nullptr);
    EXPECT_EQ(std::memcmp(Find(h.m, 0xF5A30, 5), "_DMI_", 5), 0);
    EXPECT_EQ(*Find(h.m, 0x5000, 1), 0x42);
    EXPECT_NE(Find(h.m, 0xF0000, 0x10000), nullptr);
    EXPECT_NE(Find(h.m, 0x100000, 0), nullptr) << "0 bytes at the very end";
    EXPECT_EQ(Find(h.m, 0xF0000, 0x10001), nullptr) << "past the end of the image";
}

}  // namespace
}  // namespace vexohwio
