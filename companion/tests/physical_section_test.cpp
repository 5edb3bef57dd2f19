// The system companion's view through \Device\PhysicalMemory, with the four
// ntdll calls faked over the flat memory images of real firmware (run them
// alone with --gtest_filter='PhysicalMemorySection*'): least
// privilege (only the BIOS area and the table range are ever mapped), 64 KiB
// aligned read-only views, a refused open, and views given back.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "decode/bytes.h"
#include "mappings.h"
#include "physical_section.h"
#include "served_memory.h"
#include "support/fixture_tables.h"
#include "support/fixtures.h"
#include "test_heap.h"

namespace vexohwio {
namespace {

// \Device\PhysicalMemory over an image: each view a copy of the bytes asked
// for; a view past the image's end is refused, as past physical memory.
struct FakeSection {
    std::vector<uint8_t> memory;
    bool refuse_open = false;
    bool opened = false, closed = false;
    using View = std::unique_ptr<uint8_t[], quorvix::test::HighDelete>;
    std::map<const uint8_t *, View> views;   // live, above 4 GiB at x64
    std::vector<std::pair<uint32_t, uint32_t>> requests;             // (offset, size) of every view

    SectionCalls Calls() {
        return SectionCalls{
            this,
            [](void *c, uintptr_t *section) {
                auto *f = static_cast<FakeSection *>(c);
                if (f->refuse_open) return false;
                f->opened = true;
                *section = 0x1234;
                return true;
            },
            [](void *c, uintptr_t section, uint32_t *offset, uint32_t size) -> const uint8_t * {
                auto *f = static_cast<FakeSection *>(c);
                EXPECT_EQ(section, 0x1234u);
                f->requests.emplace_back(*offset, size);
                if (static_cast<uint64_t>(*offset) + size > f->memory.size()) return nullptr;
                View copy(static_cast<uint8_t *>(quorvix::test::HighAllocate(size)));
                std::memcpy(copy.get(), f->memory.data() + *offset, size);
                const uint8_t *base = copy.get();
                f->views[base] = std::move(copy);
                return base;
            },
            [](void *c, const uint8_t *view) {
                auto *f = static_cast<FakeSection *>(c);
                EXPECT_EQ(f->views.erase(view), 1u) << "unmap of a view that is not mapped";
            },
            [](void *c, uintptr_t section) {
                auto *f = static_cast<FakeSection *>(c);
                EXPECT_EQ(section, 0x1234u);
                EXPECT_FALSE(f->closed) << "closed twice";
                f->closed = true;
            }};
    }
};

const uint8_t *At(uintptr_t address) { return reinterpret_cast<const uint8_t *>(address); }


// The companion over a fake section of an image, released (and checked)
// before the heap checks for leaks.
struct OverImage {
    test::TestHeap th;
    FakeSection fake;
    Companion c{};
    explicit OverImage(const std::string &image) {
        fake.memory = quorvix::test::ReadFile(quorvix::test::UnpackedImagePath(image));
        InitCompanion(th.heap(), &c);
    }
    bool Open() { return OpenPhysicalSection(fake.Calls(), &c.section); }
    ~OverImage() { ReleaseCompanion(&c); }
};

// What QUORVIX.dll does on NT: map the BIOS area, find "_DMI_", map the
// table from the 64 KiB boundary at or below it.  The table's bytes, or
// empty when a step fails.
std::vector<uint8_t> TableAsTheLibraryReadsIt(Companion *c) {
    const uintptr_t area = MapRange(c, 0xF0000, 0xFFFE);
    if (!area) return {};
    for (uint32_t off = 0; off < 0xFFFF - 15; off += 16) {
        const uint8_t *ep = At(area) + off;
        if (std::memcmp(ep, "_DMI_", 5) != 0) continue;
        const uint32_t length = quorvix::GetU16(ep + 6), address = quorvix::GetU32(ep + 8);
        const uint32_t r = address & 0xFFFF;
        const uintptr_t table = MapRange(c, address - r, length + r);
        if (!table) return {};
        return std::vector<uint8_t>(At(table) + r, At(table) + r + length);
    }
    return {};
}

class Images : public ::testing::TestWithParam<const char *> {};

// The table in the F segment and in high memory: read through the views
// exactly as the image holds it; every view offset is a multiple of 64 KiB;
// at unload every view is unmapped and the section closed.
TEST_P(Images, ServeTheFirmwaresTableThroughAlignedViews) {
    OverImage o(GetParam());
    ASSERT_TRUE(o.Open());
    const quorvix::test::ExtractedTable want = quorvix::test::TableFromFlatImage(quorvix::test::UnpackedImagePath(GetParam()));
    ASSERT_TRUE(want.found);
    EXPECT_EQ(TableAsTheLibraryReadsIt(&o.c), want.bytes);
    for (const auto &r : o.fake.requests) EXPECT_EQ(r.first % 0x10000, 0u) << std::hex << r.first;
    EXPECT_EQ(o.fake.views.size(), 2u) << "the BIOS area and the table, still mapped";
    ReleaseCompanion(&o.c);
    EXPECT_TRUE(o.fake.views.empty());
    EXPECT_TRUE(o.fake.closed);
}

INSTANTIATE_TEST_SUITE_P(PhysicalMemorySection, Images,
                         ::testing::Values("seabios-pc-plain.mem", "seabios-pc-full.mem", "seabios-q35-smp8.mem"));

// seabios-pc-full: the table at 0x00FFFBC0, 1085 bytes, so the table range
// is [0x00FF0000, 0x00FFFFFD).
struct RangeCase {
    const char *name;
    uint32_t physical, length;
    bool served;
};

class Ranges : public ::testing::TestWithParam<RangeCase> {};

TEST_P(Ranges, OnlyTheBiosAreaAndTheTableRange) {
    const RangeCase &c = GetParam();
    OverImage o("seabios-pc-full.mem");
    ASSERT_TRUE(o.Open());
    o.fake.requests.clear();
    const uintptr_t address = MapRange(&o.c, c.physical, c.length);
    if (!c.served) {
        EXPECT_EQ(address, 0u);
        EXPECT_TRUE(o.fake.requests.empty()) << "a view outside the two ranges was asked for";
        return;
    }
    ASSERT_NE(address, 0u);
    ASSERT_EQ(o.fake.requests.size(), 1u);
    const uint32_t offset = o.fake.requests[0].first;
    EXPECT_EQ(offset % 0x10000, 0u);
    EXPECT_GE(static_cast<uint64_t>(offset) + o.fake.requests[0].second, static_cast<uint64_t>(c.physical) + c.length);
    if (c.length) {
        EXPECT_EQ(std::memcmp(At(address), &o.fake.memory[c.physical], c.length), 0);
    }
    EXPECT_TRUE(UnmapRange(&o.c, address));
    EXPECT_TRUE(o.fake.views.empty()) << "the unmap call unmaps the view";
}

INSTANTIATE_TEST_SUITE_P(
    PhysicalMemorySection, Ranges,
    ::testing::Values(RangeCase{"bios_area", 0xF0000, 0x10000, true},
                      RangeCase{"inside_the_bios_area", 0xF5B40, 0x1F, true},
                      RangeCase{"zero_bytes_at_the_end_of_the_bios_area", 0x100000, 0, true},
                      RangeCase{"table_from_its_64k_boundary", 0x00FF0000, 0xFBC0 + 1085, true},
                      RangeCase{"table_itself", 0x00FFFBC0, 1085, true},
                      RangeCase{"zero_bytes_at_the_end_of_the_table", 0x00FFFBC0 + 1085, 0, true},
                      RangeCase{"one_byte_past_the_table", 0x00FFFBC0, 1086, false},
                      RangeCase{"below_the_bios_area", 0xEFFFF, 2, false},
                      RangeCase{"past_the_bios_area", 0xF0000, 0x10001, false},
                      RangeCase{"low_memory", 0, 0x1000, false},
                      RangeCase{"below_the_table_range", 0x00FEFFFF, 1, false},
                      RangeCase{"between_the_ranges", 0x00200000, 0, false},
                      RangeCase{"wraps_past_4_GiB", 0xFFFFFFF0, 0x20, false}),
    [](const ::testing::TestParamInfo<RangeCase> &i) { return std::string(i.param.name); });

// A table that ends at 4 GiB exactly does not wrap: its range is served
// up to the last byte of the address space (one past it is the wrap case
// above).
TEST(PhysicalMemorySection, ATableEndingAtFourGiBKeepsItsRange) {
    test::TestHeap th;
    FakeSection fake;
    fake.memory.assign(0x100000, 0);
    MakeDmiEntryPoint(&fake.memory[kBiosAreaBase], 0x100, 0xFFFFFF00, 1, 0x24);
    Companion c{};
    InitCompanion(th.heap(), &c);
    ASSERT_TRUE(OpenPhysicalSection(fake.Calls(), &c.section));
    ASSERT_EQ(c.section.range_count, 2u);
    EXPECT_EQ(c.section.ranges[1].begin, 0xFFFF0000u);
    EXPECT_EQ(c.section.ranges[1].end, 0x100000000ull);
    fake.requests.clear();
    // The fake holds no memory up there, so the view itself is refused; what
    // matters is that the request was let through to the section.
    MapRange(&c, 0xFFFF0000, 0xFF00 + 0x100);
    ASSERT_EQ(fake.requests.size(), 1u);
    EXPECT_EQ(fake.requests[0], std::make_pair(0xFFFF0000u, 0x10000u));
    ReleaseCompanion(&c);
}

TEST(PhysicalMemorySection, RefusedOpenGivesZeroForEveryMap) {
    OverImage o("seabios-pc-full.mem");
    o.fake.refuse_open = true;
    EXPECT_FALSE(o.Open());
    EXPECT_FALSE(o.c.section.open);
    for (uint32_t physical : {0xF0000u, 0x00FF0000u, 0x00100000u, 0u})
        EXPECT_EQ(MapRange(&o.c, physical, 0x10), 0u) << std::hex << physical;
    EXPECT_TRUE(o.fake.requests.empty());
    ReleaseCompanion(&o.c);
    EXPECT_FALSE(o.fake.closed) << "nothing was opened, nothing to close";
}

// No entry point in the BIOS area (OVMF): the area alone is served.
TEST(PhysicalMemorySection, WithoutAnEntryPointServesTheBiosAreaOnly) {
    OverImage o("ovmf-q35.mem");
    ASSERT_TRUE(o.Open());
    EXPECT_EQ(o.c.section.range_count, 1u);
    EXPECT_NE(MapRange(&o.c, 0xF0000, 0xFFFE), 0u);
    EXPECT_EQ(MapRange(&o.c, 0xE0000, 0x10), 0u);
    EXPECT_EQ(MapRange(&o.c, 0x00100000, 0x10), 0u);
}

// The answer is the whole address of the byte asked for in its view: at
// x64 the views lie above 4 GiB, where an address cut to 32 bits points
// elsewhere.
TEST(PhysicalMemorySection, AnswersTheWholeAddressInTheView) {
    OverImage o("seabios-pc-plain.mem");
    ASSERT_TRUE(o.Open());
    const uintptr_t a = MapRange(&o.c, 0xF0010, 0x20);
    ASSERT_NE(a, 0u);
    ASSERT_EQ(o.fake.views.size(), 1u);
    EXPECT_EQ(a, reinterpret_cast<uintptr_t>(o.fake.views.begin()->first) + 0x10);
    EXPECT_TRUE(!quorvix::test::kHighAddresses || quorvix::test::AboveFourGiB(a)) << std::hex << a;
    EXPECT_TRUE(UnmapRange(&o.c, a));
    EXPECT_TRUE(o.fake.views.empty());
}

// Several mappings of one range are separate views, each unmapped once;
// an address never mapped is ignored and unmaps nothing.
TEST(PhysicalMemorySection, EachMappingIsItsOwnView) {
    OverImage o("seabios-pc-plain.mem");
    ASSERT_TRUE(o.Open());
    const uintptr_t a = MapRange(&o.c, 0xF0000, 0xFFFE);
    const uintptr_t b = MapRange(&o.c, 0xF0000, 0xFFFE);
    ASSERT_NE(a, 0u);
    ASSERT_NE(b, 0u);
    EXPECT_EQ(o.fake.views.size(), 2u);
    EXPECT_FALSE(UnmapRange(&o.c, a + 16));
    EXPECT_EQ(o.fake.views.size(), 2u);
    EXPECT_TRUE(UnmapRange(&o.c, a));
    EXPECT_EQ(o.fake.views.size(), 1u);
    EXPECT_FALSE(UnmapRange(&o.c, a));
    ReleaseCompanion(&o.c);
    EXPECT_TRUE(o.fake.views.empty());
    EXPECT_TRUE(o.fake.closed);
}

}  // namespace
}  // namespace vexohwio
