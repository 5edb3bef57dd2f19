// What the companion serves: the map rules, the entry point it makes from a
// firmware-table answer, and how it presents an image file.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "served_memory.h"
#include "support/fixtures.h"
#include "support/table_builder.h"

namespace vexohwio {
namespace {

using quorvix::test::ReadFixture;
using quorvix::test::TableBuilder;

uint32_t U16(const uint8_t *p) { return static_cast<uint32_t>(p[0] | (p[1] << 8)); }
uint32_t U32(const uint8_t *p) { return U16(p) | (U16(p + 2) << 16); }

uint8_t Sum(const uint8_t *p, size_t n) {
    uint8_t s = 0;
    for (size_t i = 0; i < n; ++i) s = static_cast<uint8_t>(s + p[i]);
    return s;
}

// n bytes of v from offset from.
std::vector<uint8_t> Slice(const std::vector<uint8_t> &v, size_t from, size_t n) {
    return std::vector<uint8_t>(v.data() + from, v.data() + from + n);
}

ServedMemory OneRegion(uint32_t base, uint32_t size) {
    ServedMemory m;
    Region r;
    r.base = base;
    r.bytes.assign(size, 0xAB);
    m.regions.push_back(r);
    return m;
}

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
    const ServedMemory m = OneRegion(c.base, c.size);
    const uint8_t *p = m.Find(c.physical, c.length);
    if (c.served) {
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p, m.regions[0].bytes.data() + (c.physical - c.base));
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

TEST(Mappings, UnmapEndsOnlyWhatMapReturned) {
    const ServedMemory m = OneRegion(0xF0000, 0x10000);
    MappingSet set;
    EXPECT_EQ(set.Map(m, 0x100000, 4), 0u);   // a failed map is not remembered
    EXPECT_EQ(set.Live(), 0u);
    const uint32_t a = set.Map(m, 0xF0000, 0xFFFE);
    const uint32_t b = set.Map(m, 0xF0000, 0xFFFE);
    ASSERT_NE(a, 0u);
    EXPECT_EQ(a, b);
    EXPECT_EQ(set.Live(), 2u);

    EXPECT_FALSE(set.Unmap(a + 1));   // never returned: ignored
    EXPECT_FALSE(set.Unmap(0));
    EXPECT_EQ(set.Live(), 2u);
    EXPECT_TRUE(set.Unmap(a));
    EXPECT_TRUE(set.Unmap(b));
    EXPECT_FALSE(set.Unmap(a));       // already ended as often as it was made
    EXPECT_EQ(set.Live(), 0u);
    // The bytes stay readable: the library keeps its table mapping for ever.
    EXPECT_EQ(*m.Find(0xF0000, 1), 0xAB);
}

// ---- the system companion's view ------------------------------------------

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
    std::vector<uint8_t> ep;      // the 15 bytes at 0xF0000
    std::vector<uint8_t> table;   // the table length bytes at the entry point's address
};

Served Read(const ServedMemory &m, uint32_t at = kBiosAreaBase) {
    Served s;
    const uint8_t *ep = m.Find(at, 15);
    if (!ep) throw std::runtime_error("no entry point served");
    s.ep.assign(ep, ep + 15);
    const uint32_t length = U16(ep + 6);
    const uint8_t *t = m.Find(U32(ep + 8), length);
    if (!t) throw std::runtime_error("the table is not served where the entry point says");
    s.table.assign(t, t + length);
    return s;
}

TEST(Synthesis, EntryPointDescribesTheServiceTable) {
    TableBuilder t;
    t.Add(0, 0x0000, {1, 2, 0, 0xE8}, {"Vendor", "1.0"});
    t.Add(1, 0x0100, {1, 2, 0, 0}, {"Maker", "Model"});
    t.Add(127, 0xFEFF, {});
    const std::vector<uint8_t> answer = Answer(2, 8, t.Offset(), t.Bytes());
    const ServedMemory m = SynthesizeFromFirmwareTable(answer.data(), static_cast<uint32_t>(answer.size()));
    const Served s = Read(m);

    EXPECT_EQ(std::string(s.ep.begin(), s.ep.begin() + 5), "_DMI_");
    EXPECT_EQ(Sum(s.ep.data(), 15), 0) << "checksum";
    EXPECT_EQ(U16(&s.ep[6]), t.Offset());
    EXPECT_EQ(U32(&s.ep[8]), kServedTableBase);
    EXPECT_EQ(U16(&s.ep[12]), 3u) << "structure count";
    EXPECT_EQ(s.ep[14], 0x28) << "BCD revision from the header's 2.8";
    EXPECT_EQ(s.table, t.Bytes());
    // Nothing else in the BIOS area looks like an entry point.
    for (uint32_t off = 16; off < kBiosAreaSize; off += 16)
        ASSERT_NE(std::memcmp(m.Find(kBiosAreaBase + off, 5), "_DMI_", 5), 0) << off;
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
    const ServedMemory m = SynthesizeFromFirmwareTable(answer.data(), static_cast<uint32_t>(answer.size()));
    const Served s = Read(m);
    EXPECT_EQ(U16(&s.ep[6]), c.served);
    EXPECT_EQ(s.ep[14], 0x32);
    EXPECT_EQ(Sum(s.ep.data(), 15), 0);
    EXPECT_EQ(s.table, Slice(table, 0, c.served));
}

INSTANTIATE_TEST_SUITE_P(
    Companion, SynthesisLength,
    ::testing::Values(LengthCase{"length_as_written", 40, 40, 40},
                      LengthCase{"length_claims_more_than_written", 4000, 40, 40},
                      LengthCase{"length_below_what_was_written", 20, 40, 20},
                      LengthCase{"header_only", 0, 0, 0},
                      LengthCase{"header_only_with_a_lying_length", 512, 0, 0}),
    [](const ::testing::TestParamInfo<LengthCase> &i) { return std::string(i.param.name); });

TEST(Synthesis, EightByteAnswerServesAnEmptyTableThatCanBeMapped) {
    const std::vector<uint8_t> answer = Answer(2, 7, 0, {});
    const ServedMemory m = SynthesizeFromFirmwareTable(answer.data(), 8);
    const uint8_t *ep = m.Find(kBiosAreaBase, 15);
    ASSERT_NE(ep, nullptr);
    EXPECT_EQ(U16(ep + 6), 0u);
    EXPECT_EQ(U16(ep + 12), 0u);
    // The library asks for 0 bytes at the table address; that must succeed.
    EXPECT_NE(m.Find(U32(ep + 8), 0), nullptr);
}

TEST(Synthesis, NothingToServeBelowTheHeader) {
    const std::vector<uint8_t> answer = Answer(2, 7, 0, {});
    for (uint32_t written : {0u, 1u, 7u}) {
        const ServedMemory m = SynthesizeFromFirmwareTable(answer.data(), written);
        EXPECT_EQ(m.Find(kBiosAreaBase, 0xFFFE), nullptr) << written;
        EXPECT_EQ(m.Find(kBiosAreaBase, 0), nullptr) << written;
    }
    EXPECT_TRUE(SynthesizeFromFirmwareTable(nullptr, 100).regions.empty());
}

// Structures of 200 bytes (Length 196 + one 2-byte string + NUL + NUL ...).
std::vector<uint8_t> BigTable(uint32_t at_least, uint32_t *structures) {
    TableBuilder t;
    *structures = 0;
    while (t.Offset() < at_least) {
        t.Add(2, static_cast<uint16_t>(*structures), std::vector<uint8_t>(192, 0x11), {"ab"});
        ++*structures;
    }
    return t.Bytes();
}

TEST(Synthesis, TableOver64KiBEndsAtTheLastWholeStructureThatFits) {
    uint32_t n = 0;
    const std::vector<uint8_t> table = BigTable(70000, &n);
    const uint32_t each = 196 + 3 + 1;
    ASSERT_EQ(table.size() % each, 0u);
    const std::vector<uint8_t> answer = Answer(3, 4, static_cast<uint32_t>(table.size()), table);
    const Served s = Read(SynthesizeFromFirmwareTable(answer.data(), static_cast<uint32_t>(answer.size())));
    const uint32_t fit = 65535 / each;   // 327 whole structures, 65,400 bytes
    EXPECT_EQ(U16(&s.ep[6]), fit * each);
    EXPECT_EQ(U16(&s.ep[12]), fit);
    EXPECT_EQ(Sum(s.ep.data(), 15), 0);
    EXPECT_EQ(s.table, Slice(table, 0, fit * each));
}

TEST(Synthesis, CutCountsAndKeepsTheEdgeCases) {
    // Exactly 65,535 bytes stay whole; one byte more loses the last structure.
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
    uint32_t n = 0;
    std::vector<uint8_t> big = BigTable(70000, &n);
    big[200 * 5 + 1] = 2;   // the sixth structure's Length below 4
    const LegacyTable broken = CutForLegacyEntryPoint(big.data(), static_cast<uint32_t>(big.size()));
    EXPECT_EQ(broken.length, 200u * 5);
    EXPECT_EQ(broken.structures, 5u);
    big.resize(1000 + 100);   // a short table keeps its bytes but counts whole structures only
    const LegacyTable short_broken = CutForLegacyEntryPoint(big.data(), 1100);
    EXPECT_EQ(short_broken.length, 1100u);
    EXPECT_EQ(short_broken.structures, 5u);
}

// ---- the replay companion's view of an image ------------------------------

TEST(ServeImage, FlatImageIsPhysicalMemoryFromZero) {
    std::vector<uint8_t> image(0x100000, 0);
    std::memcpy(&image[0xF5A30], "_DMI_", 5);
    image[0x5000] = 0x42;
    const ServedMemory m = ServeImage(image);
    ASSERT_NE(m.Find(0xF5A30, 5), nullptr);
    EXPECT_EQ(std::memcmp(m.Find(0xF5A30, 5), "_DMI_", 5), 0);
    EXPECT_EQ(*m.Find(0x5000, 1), 0x42);
    EXPECT_NE(m.Find(0xF0000, 0x10000), nullptr);
    EXPECT_EQ(m.Find(0xF0000, 0x10001), nullptr) << "past the end of the image";
}

TEST(ServeImage, SmbiosTwoDumpGetsItsEntryPointIntoTheBiosArea) {
    const std::vector<uint8_t> file = ReadFixture("public/u-root/VMWare.bin");
    const ServedMemory m = ServeImage(file);
    const uint8_t *eps = m.Find(kBiosAreaBase, 0x1F);
    ASSERT_NE(eps, nullptr);
    EXPECT_EQ(std::memcmp(eps, "_SM_", 4), 0);
    EXPECT_EQ(Sum(eps, eps[5]), 0) << "entry point checksum";
    EXPECT_EQ(Sum(eps + 0x10, 15), 0) << "intermediate checksum";
    // Everything but the address and the checksums is as in the dump.
    for (size_t i : {0x06u, 0x07u, 0x10u, 0x16u, 0x17u, 0x1Cu, 0x1Du, 0x1Eu}) EXPECT_EQ(eps[i], file[i]) << i;

}

// Every dump in dmidecode's format: the "_DMI_" entry point the library will
// find (at 0xF0010, behind "_SM_") names a table equal to the dump's.
class SmbiosTwoDumps : public ::testing::TestWithParam<const char *> {};

TEST_P(SmbiosTwoDumps, TableIsServedWhereTheEntryPointSays) {
    const std::vector<uint8_t> file = ReadFixture(GetParam());
    const Served s = Read(ServeImage(file), kBiosAreaBase + 0x10);
    EXPECT_EQ(std::memcmp(s.ep.data(), "_DMI_", 5), 0);
    EXPECT_EQ(U32(&s.ep[8]), kServedTableBase);
    EXPECT_EQ(U16(&s.ep[6]), U16(&file[0x16]));
    EXPECT_EQ(U16(&s.ep[12]), U16(&file[0x1C]));
    EXPECT_EQ(s.ep[14], file[0x1E]);
    EXPECT_EQ(s.table, Slice(file, 0x20, U16(&file[0x16])));
}

INSTANTIATE_TEST_SUITE_P(Companion, SmbiosTwoDumps,
                         ::testing::Values("public/u-root/VMWare.bin", "public/u-root/Asus-UX307LA.bin",
                                           "public/u-root/SuperMicro-X9DBL.bin",
                                           "public/jcreekmore-dmidecode/dmidecode.bin"));

TEST(ServeImage, SmbiosThreeDumpHasNoLegacyAnchor) {
    const std::vector<uint8_t> file = ReadFixture("public/u-root/Lenovo-ThinkPad-T480.bin");
    const ServedMemory m = ServeImage(file);
    const uint8_t *area = m.Find(kBiosAreaBase, kBiosAreaSize);
    ASSERT_NE(area, nullptr);
    for (uint32_t off = 0; off < kBiosAreaSize; off += 16) ASSERT_NE(std::memcmp(area + off, "_DMI_", 5), 0) << off;
    ASSERT_EQ(std::memcmp(area, "_SM3_", 5), 0);
    EXPECT_EQ(Sum(area, area[6]), 0);
    EXPECT_EQ(U32(area + 0x10), kServedTableBase);
    EXPECT_EQ(U32(area + 0x14), 0u);
    const uint32_t max_size = U32(area + 0x0C);
    const uint8_t *table = m.Find(kServedTableBase, max_size);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(std::memcmp(table, &file[0x20], file.size() - 0x20), 0);
}

TEST(ServeImage, DumpCutShortServesWhatItHas) {
    std::vector<uint8_t> file = ReadFixture("public/u-root/VMWare.bin");
    file.resize(0x20 + 100);
    const ServedMemory m = ServeImage(file);
    const uint8_t *t = m.Find(kServedTableBase, 100);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(std::memcmp(t, &file[0x20], 100), 0);
    EXPECT_EQ(t[100], 0) << "the rest of the page reads as 0";
    file.resize(4);   // "_SM_" alone: no table bytes at all
    EXPECT_NE(ServeImage(file).Find(kServedTableBase, 0), nullptr);
}

}  // namespace
}  // namespace vexohwio
