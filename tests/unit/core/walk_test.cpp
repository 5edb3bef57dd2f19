// The walk: where structures end, which are decoded, and how it stays
// inside the table whatever the table says.
#include <gtest/gtest.h>

#include "support/decoded.h"
#include "support/table_builder.h"

namespace quorvix::test {
namespace {

// A type 1 structure with strings: Length 8, four string numbers.
TableBuilder &AddSystem(TableBuilder &t, uint16_t handle, std::vector<std::string> strings = {"Maker"}) {
    return t.Add(1, handle, {1, 0, 0, 0}, std::move(strings));
}

TEST(Walk, EmptyTableYieldsNoRecords) {
    Decoded d({});
    for (unsigned type = 0; type < kTypesWithTypeRecord; ++type) {
        EXPECT_EQ(ListHead(type), nullptr) << type;
    }
}

TEST(Walk, NextStructureFindsTheEndAfterTheStrings) {
    TableBuilder t;
    t.Add(1, 0x0100, {1, 2, 0, 0}, {"A", "BC"});
    const uint32_t second = t.Offset();
    t.Add(0, 0x0000, std::vector<uint8_t>(14, 0), {});
    StructureExtent s{};
    const TableView view{t.Bytes().data(), t.Offset()};
    ASSERT_TRUE(NextStructure(view, 0, &s));
    EXPECT_EQ(s.end, second);
    EXPECT_EQ(s.type, 1);
    EXPECT_EQ(s.length, 8);
    // The search never looks inside the formatted area: two NULs there
    // (the string numbers 0, 0) do not end the structure.
}

TEST(Walk, TypeZeroRightAfterAStringSetIsDecodedFromItsFirstByte) {
    TableBuilder t;
    AddSystem(t, 0x0100, {"Maker", "Model"});
    const uint32_t bios = t.Offset();
    t.Add(0, 0x0042, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    Decoded d(t.Bytes());
    ASSERT_EQ(Decoded::Count(0), 1u);
    const auto &r = Decoded::Head<BiosRecord>(0);
    EXPECT_EQ(r.Type, 0);
    EXPECT_EQ(r.Length, 18);
    EXPECT_EQ(r.Handle, 0x0042);
    EXPECT_EQ(Decoded::List(0)[0][1], d.Table()[bios + 1]);
}

TEST(Walk, OtherTypesArePassedOverAndDoNotStopTheWalk) {
    TableBuilder t;
    t.Add(200, 0xC800, {1, 2}, {"oem", "data"});
    t.Add(127, 0xFEFF, {});
    t.Add(16, 0x1000, {0, 0, 0});
    t.Add(126, 0x7E00, {});
    AddSystem(t, 0x0100);
    t.Add(255, 0xFF00, {});
    AddSystem(t, 0x0101);
    Decoded d(t.Bytes());
    ASSERT_EQ(Decoded::Count(1), 2u);
    EXPECT_EQ(Decoded::Nth<SystemRecord>(1, 0).Handle, 0x0100);
    EXPECT_EQ(Decoded::Nth<SystemRecord>(1, 1).Handle, 0x0101);
    unsigned others = 0;
    for (unsigned type = 0; type < kTypesWithTypeRecord; ++type) {
        others += type == 1 ? 0 : static_cast<unsigned>(Decoded::Count(type));
    }
    EXPECT_EQ(others, 0u);
}

TEST(Walk, SameTypeRecordsAreLinkedInTableOrder) {
    TableBuilder t;
    for (uint16_t h = 0; h < 3; ++h) AddSystem(t, static_cast<uint16_t>(0x0100 + h));
    Decoded d(t.Bytes());
    const auto list = Decoded::List(1);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(g_decode.tails[1], list[2]);
    for (size_t i = 0; i < 3; ++i) {
        const auto &r = *reinterpret_cast<const SystemRecord *>(list[i]);
        EXPECT_EQ(r.Handle, 0x0100 + i);
        EXPECT_EQ(reinterpret_cast<const uint8_t *>(r.Link), i + 1 < 3 ? list[i + 1] : nullptr);
    }
}

// A table that ends badly: the structures before the bad one stay, the bad
// one and everything after it yield nothing.
struct BadEnd {
    const char *name;
    std::vector<uint8_t> tail;   // appended after one good type 1 structure
};

TEST(Walk, AStructureThatCannotBePlacedEndsTheWalk) {
    const BadEnd cases[] = {
        {"header cut after 3 bytes", {0x01, 0x08, 0x00}},
        {"formatted area cut", {0x01, 0x08, 0x01, 0x01, 0x01}},
        {"string unterminated at the end", {0x01, 0x08, 0x01, 0x01, 1, 0, 0, 0, 'M', 'a', 'k'}},
        {"second closing NUL missing", {0x01, 0x08, 0x01, 0x01, 1, 0, 0, 0, 'M', 0}},
        {"empty string-set cut to one NUL", {0x01, 0x08, 0x01, 0x01, 1, 0, 0, 0, 0}},
        {"Length 0", {0x01, 0x00, 0x01, 0x01, 0, 0, 0x01, 0x08, 0x02, 0x01, 1, 0, 0, 0, 'X', 0, 0}},
        {"Length 1", {0x01, 0x01, 0x01, 0x01, 0, 0, 0x01, 0x08, 0x02, 0x01, 1, 0, 0, 0, 'X', 0, 0}},
        {"Length 3", {0x01, 0x03, 0x01, 0x01, 0, 0, 0x01, 0x08, 0x02, 0x01, 1, 0, 0, 0, 'X', 0, 0}},
        {"Length past the end of the table", {0x01, 0xF0, 0x01, 0x01, 0, 0}},
    };
    for (const BadEnd &c : cases) {
        SCOPED_TRACE(c.name);
        TableBuilder t;
        AddSystem(t, 0x0100);
        t.Raw(c.tail);
        Decoded d(t.Bytes());
        ASSERT_EQ(Decoded::Count(1), 1u);
        EXPECT_EQ(Decoded::Head<SystemRecord>(1).Handle, 0x0100);
        EXPECT_EQ(Str(Decoded::Head<SystemRecord>(1).Manufacturer), "Maker");
    }
}

TEST(Walk, LengthFourIsTheSmallestStructure) {
    // A type 14 structure of Length 4 is whole: header only, then its NULs.
    TableBuilder t;
    t.Add(14, 0x0E00, {});
    AddSystem(t, 0x0100);
    Decoded d(t.Bytes());
    EXPECT_EQ(Decoded::Count(14), 1u);
    EXPECT_EQ(Decoded::Count(1), 1u);
}

TEST(Walk, TheWalkStopsAtItsLengthEvenInsideAStructure) {
    TableBuilder t;
    AddSystem(t, 0x0100);
    const uint32_t first_end = t.Offset();
    AddSystem(t, 0x0101);
    ResetDecodeState();
    // Only the first structure and one byte of the second lie inside.
    WalkStructureTable(t.Bytes().data(), first_end + 1);
    EXPECT_EQ(Decoded::Count(1), 1u);
    ResetDecodeState();
}

TEST(Walk, FieldsPastTheEndOfTheTableReadAsZero) {
    // A processor structure of Length 4 at the very end: every field from
    // 0x04 on lies in its string-set or past the table.
    TableBuilder t;
    t.Add(4, 0x0400, {}, {"CPU"});
    Decoded d(t.Bytes());
    const auto &r = Decoded::Head<ProcessorRecord>(4);
    // 0x04..0x07 are 'C','P','U',0: string number 'C' (0x43) resolves to slot
    // 0x43, cleared by the processor decoder.
    EXPECT_EQ(r.SocketDesignation, nullptr);
    EXPECT_EQ(r.ProcessorType, 'P');
    EXPECT_EQ(r.ProcessorFamily, 'U');
    EXPECT_EQ(r.ProcessorId[0], 0u);
    EXPECT_EQ(r.ProcessorId[1], 0u);
    EXPECT_EQ(r.Voltage, 0);
    EXPECT_EQ(r.MaxSpeed, 0);
    EXPECT_EQ(r.ProcessorUpgrade, 0);
    EXPECT_EQ(r.Link, nullptr);
}

TEST(Walk, AHundredThousandStructuresOfOneTypeAreAllAppended) {
    TableBuilder t;
    for (int i = 0; i < 100000; ++i) t.Add(14, static_cast<uint16_t>(i), {});
    Decoded d(t.Bytes());
    EXPECT_EQ(Decoded::Count(14), 100000u);
    EXPECT_EQ(reinterpret_cast<const GroupAssociationsRecord *>(g_decode.tails[14])->Handle,
              static_cast<uint16_t>(99999));
}

// ---- the string slot table -------------------------------------------------

TEST(Slots, StringNumbersBeyondAStructuresOwnStringsCarryOver) {
    TableBuilder t;
    t.Add(2, 0x0200, {1, 2, 3, 0}, {"one", "two", "three"});
    // Serial Number names string 3, but the structure has two.
    t.Add(1, 0x0100, {1, 2, 0, 3}, {"Maker", "Model"});
    Decoded d(t.Bytes());
    const auto &r = Decoded::Head<SystemRecord>(1);
    EXPECT_EQ(Str(r.Manufacturer), "Maker");
    EXPECT_EQ(Str(r.ProductName), "Model");
    EXPECT_EQ(r.Version, nullptr);
    EXPECT_EQ(Str(r.SerialNumber), "three");
}

TEST(Slots, AStringNumberNeverWrittenResolvesToZero) {
    TableBuilder t;
    t.Add(1, 0x0100, {1, 2, 0, 9}, {"Maker", "Model"});
    Decoded d(t.Bytes());
    EXPECT_EQ(Decoded::Head<SystemRecord>(1).SerialNumber, nullptr);
    EXPECT_EQ(ResolveString(0), 0u);
}

TEST(Slots, ThreeHundredStringsFillSlotsOneTo255AndTheNextStructureIsFound) {
    std::vector<std::string> strings;
    for (int i = 1; i <= 300; ++i) strings.push_back("s" + std::to_string(i));
    TableBuilder t;
    t.Add(14, 0x0E00, {}, strings);
    // A system structure naming string 255 of its own (it has one): slot 255
    // still holds the 255th string of the structure before.
    t.Add(1, 0x0100, {1, 255, 0, 0}, {"own"});
    Decoded d(t.Bytes());
    ASSERT_EQ(Decoded::Count(14), 1u);
    ASSERT_EQ(Decoded::Count(1), 1u);
    EXPECT_EQ(Str(Decoded::Head<SystemRecord>(1).Manufacturer), "own");
    EXPECT_EQ(Str(Decoded::Head<SystemRecord>(1).ProductName), "s255");
}

TEST(Slots, EveryStringReferenceEndsInsideTheTable) {
    TableBuilder t;
    t.Add(1, 0x0100, {1, 2, 3, 4}, {"a", "bb", "ccc", "dddd"});
    t.Add(3, 0x0300, {1, 0x83, 2, 3, 4}, {"x"});
    Decoded d(t.Bytes());
    const uint8_t *lo = d.Table();
    const uint8_t *hi = d.Table() + d.Size();
    for (unsigned slot = 1; slot <= kSlotCount; ++slot) {
        const auto *s = PointerFrom<const uint8_t>(g_decode.slots[slot]);
        if (!s) continue;
        ASSERT_GE(s, lo);
        ASSERT_LT(s + std::strlen(reinterpret_cast<const char *>(s)), hi);
    }
}

}  // namespace
}  // namespace quorvix::test
