// The BIOS-area source against a fake platform: the companion binding, the
// "_DMI_" scan, the entry-point record, the two table mappings, the walk
// with its per-type counts, and the release at detach.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "decode/decode.h"
#include "lifecycle/sequence.h"
#include "quorvix.h"
#include "sources/sources.h"
#include "support/decoded.h"
#include "support/fake_platform.h"
#include "support/table_builder.h"

namespace quorvix {
namespace {

using test::AddressAt;
using test::StringAt;
using test::FakePlatform;
using test::FakePlatformGuard;
using test::Hex;
using test::ListLength;
using test::QueryEntryPoint;
using test::RecordTotal;
using test::TableBuilder;

constexpr uint32_t kTableAddress = 0x000E1234;   // r = 0x1234

const char kCantLoad[] = "Can't Load VEXOHWIO.DLL|QUORVIX.DLL";
// The message for a companion of the other width names the one this build needs.
const char *const kWrongWidth = sizeof(void *) == 8 ? "VEXOHWIO.DLL is not a 64-bit DLL (take the win64 package's)|QUORVIX.DLL"
                                               : "VEXOHWIO.DLL is not a 32-bit DLL (take the win32 package's)|QUORVIX.DLL";
const char kIncorrect[] = "VEXOHWIO.DLL is Incorrect|QUORVIX.DLL";
const char kNoAnchor[] = "Can't find DMI Entry Point|QUORVIX.DLL";
const char kMapFailed[] = "VXHW_NT_MapMemory failed|VxInsHelp";

// Code 1's answer as the record it is.
EntryPointRecord AsEntryPoint(const std::vector<uint8_t> &ep) {
    EntryPointRecord r;
    std::memset(&r, 0, sizeof r);
    if (ep.size() == sizeof r) std::memcpy(&r, ep.data(), sizeof r);
    return r;
}

// The entry-point record's table address: where the library reads the table.
uintptr_t TableAddressField() {
    const std::vector<uint8_t> ep = QueryEntryPoint();
    if (ep.size() != kEntryPointRecordSize) {
        ADD_FAILURE() << "no entry-point record";
        return 0;
    }
    return AddressAt(ep.data(), offsetof(EntryPointRecord, StructureTableAddress));
}

uint32_t AllCounts() {
    uint32_t n = 0;
    for (uint32_t c : g_bios.counts) n += c;
    return n;
}

// A type 4 body of the oldest layout (Length 0x1A); its socket designation
// is string 1.
std::vector<uint8_t> Processor() {
    std::vector<uint8_t> body(0x1A - 4, 0);
    body[0] = 1;
    return body;
}

// A table that exercises the walk: three processors, a type 17, an
// end-of-table structure in the middle, an OEM type with strings.
TableBuilder MixedTable() {
    TableBuilder t;
    t.Add(1, 0x0100, {1, 2, 0, 0}, {"Maker", "Model"});
    t.Add(4, 0x0400, Processor(), {"CPU0"});
    t.Add(127, 0xFEFF, {});
    t.Add(4, 0x0401, Processor(), {"CPU1"});
    t.Add(17, 0x1100, std::vector<uint8_t>(0x11, 0), {"DIMM"});
    t.Add(200, 0xC800, {0xAA, 0xBB}, {"oem", "strings"});
    t.Add(0, 0x0000, {1, 2, 0, 0xF0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {"Vendor", "1.0", "01/01/2000"});
    t.Add(4, 0x0402, Processor(), {"CPU2"});
    t.Add(127, 0xFEFE, {});
    return t;
}

// Runs PrepareBiosArea and, when it succeeds, LoadFromBiosArea; the load's
// result, or -1 when the preparation failed.
int LoadBiosArea() {
    if (!PrepareBiosArea()) return -1;
    return LoadFromBiosArea();
}

// ---- the failure table --------------------------------------------------

struct FailureRow {
    const char *situation;
    void (*setup)(FakePlatform &);
    int result;               // -1: PrepareBiosArea failed
    const char *message;      // nullptr: none
    bool entry_point;
    bool companion_kept;      // the handle the detach releases
    bool bios_area_mapped;    // what the detach unmaps
};

TEST(BiosAreaFailures, EachRowOfTheTable) {
    const FailureRow rows[] = {
        {"companion library missing", [](FakePlatform &f) { f.companion_present = false; },
         -1, kCantLoad, false, false, false},
        {"companion of the other width", [](FakePlatform &f) {
             f.companion_present = false;
             f.companion_load_error = kBadExeFormat;
         }, -1, kWrongWidth, false, false, false},
        {"companion found but its initialisation fails", [](FakePlatform &f) {
             f.companion_present = false;
             f.companion_load_error = 1114;   // ERROR_DLL_INIT_FAILED: the old message
         }, -1, kCantLoad, false, false, false},
        {"VXHW_NT_MapMemory missing", [](FakePlatform &f) { f.export_map = false; },
         -1, kIncorrect, false, true, false},
        {"VXHW_NT_UnMapMemory missing", [](FakePlatform &f) { f.export_unmap = false; },
         -1, kIncorrect, false, true, false},
        {"both exports missing", [](FakePlatform &f) { f.export_map = f.export_unmap = false; },
         -1, kIncorrect, false, true, false},
        {"BIOS-area mapping fails", [](FakePlatform &f) {
             f.PutEntryPoint(0x100, 0x20, kTableAddress);
             f.map_script = {0};
         }, 0, nullptr, false, true, false},
        {"no anchor", [](FakePlatform &f) { f.PutBiosArea(0x100, {'_', 'S', 'M', '_'}); },
         0, kNoAnchor, false, true, true},
        {"both table mappings fail", [](FakePlatform &f) {
             f.PutEntryPoint(0x100, 0x20, kTableAddress);
             f.PutMemory(kTableAddress, TableBuilder().Add(1, 1, {0, 0, 0, 0}).Bytes());
             f.map_script = {1, 0, 0};
         }, 0, kMapFailed, true, true, true},
    };
    for (const FailureRow &row : rows) {
        SCOPED_TRACE(row.situation);
        FakePlatform fake;
        FakePlatformGuard guard(fake);
        row.setup(fake);

        EXPECT_EQ(LoadBiosArea(), row.result);
        if (row.message) {
            EXPECT_EQ(fake.Messages(), std::vector<std::string>{row.message});
        } else {
            EXPECT_TRUE(fake.Messages().empty());
        }
        EXPECT_EQ(!QueryEntryPoint().empty(), row.entry_point);
        EXPECT_EQ(RecordTotal(), 0u);
        EXPECT_EQ(AllCounts(), 0u);
        EXPECT_EQ(g_bios.companion != nullptr, row.companion_kept);
        if (row.result == -1 && row.companion_kept) {
            // Both lookups are made before either result is tested.
            EXPECT_EQ(fake.Count("proc VXHW_NT_MapMemory"), 1u);
            EXPECT_EQ(fake.Count("proc VXHW_NT_UnMapMemory"), 1u);
        }
        if (!row.companion_kept) {
            EXPECT_EQ(fake.Count("proc "), 0u);
        }

        // The detach that follows: the BIOS-area mapping where one was
        // made, then the companion; a second release finds nothing.
        const size_t maps = fake.map_results.size();
        ReleaseBiosArea(true);
        ReleaseBiosArea(true);
        EXPECT_EQ(fake.Count("free"), row.companion_kept ? 1u : 0u);
        if (row.bios_area_mapped) {
            ASSERT_FALSE(fake.map_results.empty());
            EXPECT_EQ(fake.Count("unmap "), 1u);
            EXPECT_EQ(fake.Count("unmap " + Hex(fake.map_results[0])), 1u);
        } else {
            EXPECT_EQ(fake.Count("unmap "), 0u);
        }
        EXPECT_EQ(fake.map_results.size(), maps);
    }
}

TEST(BiosAreaFailures, BothTableMappingsFailKeepTheEntryPointWithoutAnAddress) {
    FakePlatform fake;
    FakePlatformGuard guard(fake);
    fake.PutEntryPoint(0x40, 0x0123, kTableAddress, 7, 0x26, 0x99);
    fake.map_script = {1, 0, 0};
    ASSERT_EQ(LoadBiosArea(), 0);

    // Every field but the address is copied; the address is 0, not
    // whatever the heap held.
    EntryPointRecord want;
    std::memset(&want, 0xCC, sizeof want);
    std::memcpy(want.Anchor, "_DMI_", 5);
    want.Checksum = 0x99;
    want.StructureTableLength = 0x0123;
    want.StructureTableAddress = nullptr;
    want.NumberOfStructures = 7;
    want.BcdRevision = 0x26;
    const auto *bytes = reinterpret_cast<const uint8_t *>(&want);
    EXPECT_EQ(QueryEntryPoint(), std::vector<uint8_t>(bytes, bytes + sizeof want));
    EXPECT_EQ(fake.Count("map E0000 1357 -> 0"), 1u);
    EXPECT_EQ(fake.Count("map E1234 123 -> 0"), 1u);
    EXPECT_EQ(g_bios.table_mapping, 0u);
}

// ---- the anchor scan ----------------------------------------------------

struct AnchorRow {
    uint32_t offset;
    bool found;
};

TEST(BiosAreaScan, AnchorIsFoundOnlyOnSixteenByteBoundariesUpTo0xFFF0) {
    const AnchorRow rows[] = {
        {0x0000, true}, {0x0010, true}, {0x8000, true}, {0xFFE0, true}, {0xFFF0, true},
        {0xFFF8, false}, {0x0008, false}, {0x1001, false}, {0xFFF1, false}, {0xFFFA, false},
    };
    for (const bool nt : {true, false}) {
        for (const AnchorRow &row : rows) {
            SCOPED_TRACE((nt ? "NT, offset " : "Windows 98 answer, offset ") + Hex(row.offset));
            FakePlatform fake;
            FakePlatformGuard guard(fake);
            if (!nt) fake.version = {4, 10, 2222, 1};
            fake.PutEntryPoint(row.offset, 0, 0x00100000, 1);
            LoadBiosArea();
            const std::vector<uint8_t> ep = QueryEntryPoint();
            EXPECT_EQ(!ep.empty(), row.found);
            if (row.found) {
                ASSERT_EQ(ep.size(), sizeof(EntryPointRecord));
                EXPECT_TRUE(fake.Messages().empty());
                EXPECT_EQ(std::string(ep.begin(), ep.begin() + 5), "_DMI_");
                EXPECT_EQ(AsEntryPoint(ep).NumberOfStructures, 1);
            } else {
                EXPECT_EQ(fake.Messages(), std::vector<std::string>{kNoAnchor});
            }
        }
    }
}

TEST(BiosAreaScan, EntryPointAt0xFFF0ReadsOnlyWhatIsMapped) {
    // The mapping is 0xFFFE bytes: the revision byte at 0xFFFE lies outside
    // it and is recorded as 0; the fake's mapping is exactly that long, so a
    // read of it would be caught.  A Windows 9x answer reads no more.
    for (const bool nt : {true, false}) {
        SCOPED_TRACE(nt ? "NT" : "Windows ME answer");
        FakePlatform fake;
        FakePlatformGuard guard(fake);
        if (!nt) fake.version = {4, 90, 3000, 1};
        fake.PutEntryPoint(0xFFF0, 0, 0x00100000, 3, 0x27, 0x11);
        ASSERT_EQ(LoadBiosArea(), 1);
        const std::vector<uint8_t> ep = QueryEntryPoint();
        ASSERT_EQ(ep.size(), sizeof(EntryPointRecord));
        const EntryPointRecord r = AsEntryPoint(ep);
        EXPECT_EQ(r.Checksum, 0x11);
        EXPECT_EQ(r.NumberOfStructures, 3);
        EXPECT_EQ(r.BcdRevision, 0);
        EXPECT_EQ(fake.Count("map F0000 FFFE -> ok"), 1u);
    }
}

TEST(BiosAreaScan, OnlyTheFullAnchorMatchesAndTheLowestWins) {
    struct Row {
        const char *what;
        std::vector<std::pair<uint32_t, std::vector<uint8_t>>> writes;
        int table_length;   // of the entry point used, -1 when none is found
    } rows[] = {
        {"_DMI followed by X", {{0x100, {'_', 'D', 'M', 'I', 'X'}}}, -1},
        {"_DMI followed by NUL", {{0x100, {'_', 'D', 'M', 'I', 0}}}, -1},
        {"_DMI followed by -", {{0x100, {'_', 'D', 'M', 'I', '-'}}}, -1},
        {"_dmi_ in lower case", {{0x100, {'_', 'd', 'm', 'i', '_'}}}, -1},
        {"_SM_ alone", {{0x100, {'_', 'S', 'M', '_', 0x1F}}}, -1},
        {"_DMIX then a real anchor",
         {{0x100, {'_', 'D', 'M', 'I', 'X', 0, 0x99, 0}}, {0x200, {'_', 'D', 'M', 'I', '_', 0, 0x22, 0}}},
         0x22},
        {"two anchors, the higher written first",
         {{0x200, {'_', 'D', 'M', 'I', '_', 0, 0x11, 0}}, {0x100, {'_', 'D', 'M', 'I', '_', 0, 0x22, 0}}},
         0x22},
        {"SMBIOS 2.x entry point: _SM_ at 0, _DMI_ at 0x10",
         {{0x000, {'_', 'S', 'M', '_', 0, 0x1F, 2, 8}}, {0x010, {'_', 'D', 'M', 'I', '_', 0, 0x33, 0}}},
         0x33},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        FakePlatform fake;
        FakePlatformGuard guard(fake);
        for (const auto &w : row.writes) fake.PutBiosArea(w.first, w.second);
        // Every entry point here names a table at physical 0, which the
        // fake serves as zeros: nothing is walked.
        LoadBiosArea();
        const std::vector<uint8_t> ep = QueryEntryPoint();
        if (row.table_length < 0) {
            EXPECT_TRUE(ep.empty());
            EXPECT_EQ(fake.Messages(), std::vector<std::string>{kNoAnchor});
        } else {
            ASSERT_EQ(ep.size(), sizeof(EntryPointRecord));
            EXPECT_EQ(ep[6], row.table_length);
            EXPECT_TRUE(fake.Messages().empty());
        }
    }
}

// ---- the table mapping --------------------------------------------------

TEST(BiosAreaMapping, TableIsReadAtTheFirstMappingPlusItsOffsetInTheBlock) {
    FakePlatform fake;
    FakePlatformGuard guard(fake);
    const TableBuilder t = MixedTable();
    const uint32_t length = t.Offset();
    fake.PutEntryPoint(0x10, static_cast<uint16_t>(length), kTableAddress, 9, 0x24, 0x77);
    fake.PutMemory(kTableAddress, t.Bytes());
    ASSERT_EQ(LoadBiosArea(), 1);

    const std::vector<std::string> expected_maps = {
        "map F0000 FFFE -> ok", "map E0000 " + Hex(length + 0x1234) + " -> ok"};
    std::vector<std::string> maps;
    for (const std::string &l : fake.log) {
        if (l.compare(0, 4, "map ") == 0) maps.push_back(l);
    }
    EXPECT_EQ(maps, expected_maps);
    ASSERT_EQ(fake.map_results.size(), 2u);

    const std::vector<uint8_t> ep = QueryEntryPoint();
    ASSERT_EQ(ep.size(), sizeof(EntryPointRecord));
    // Field by field, each at its place in the record for this width.
    EntryPointRecord r;
    std::memcpy(&r, ep.data(), sizeof r);
    EXPECT_EQ(std::string(r.Anchor, r.Anchor + 5), "_DMI_");
    EXPECT_EQ(r.Checksum, 0x77);
    EXPECT_EQ(r.StructureTableLength, length);
    EXPECT_EQ(AddressOf(r.StructureTableAddress), fake.map_results[1] + 0x1234);
    EXPECT_EQ(r.NumberOfStructures, 9);
    EXPECT_EQ(r.BcdRevision, 0x24);
    // The address gives the table's bytes.
    EXPECT_EQ(std::memcmp(r.StructureTableAddress, t.Bytes().data(), length), 0);

    // A record's strings point into that same mapping.
    const uint8_t *system = ListHead(1);
    ASSERT_NE(system, nullptr);
    const uintptr_t maker = AddressAt(system, offsetof(SystemRecord, Manufacturer));
    EXPECT_GE(maker, AddressOf(r.StructureTableAddress));
    EXPECT_LT(maker, AddressOf(r.StructureTableAddress) + length);
    EXPECT_STREQ(PointerFrom<const char>(maker), "Maker");
}

TEST(BiosAreaMapping, TableOnA64KiBBoundaryAsksForItsOwnAddress) {
    FakePlatform fake;
    FakePlatformGuard guard(fake);
    const TableBuilder t = TableBuilder().Add(1, 1, {1, 0, 0, 0}, {"M"});
    fake.ServeBiosTable(0x00100000, t.Bytes(), 0x20);
    ASSERT_EQ(LoadBiosArea(), 1);
    EXPECT_EQ(fake.Count("map 100000 " + Hex(t.Offset()) + " -> ok"), 1u);
    ASSERT_EQ(fake.map_results.size(), 2u);
    EXPECT_EQ(TableAddressField(), fake.map_results[1]);
    EXPECT_EQ(ListLength(1), 1u);
}

TEST(BiosAreaMapping, SecondMappingIsUsedWithoutTheOffset) {
    FakePlatform fake;
    FakePlatformGuard guard(fake);
    const TableBuilder t = MixedTable();
    const uint32_t length = t.Offset();
    fake.PutEntryPoint(0x10, static_cast<uint16_t>(length), kTableAddress);
    fake.PutMemory(kTableAddress, t.Bytes());
    fake.map_script = {1, 0, 1};
    ASSERT_EQ(LoadBiosArea(), 1);

    EXPECT_EQ(fake.Count("map E0000 " + Hex(length + 0x1234) + " -> 0"), 1u);
    EXPECT_EQ(fake.Count("map E1234 " + Hex(length) + " -> ok"), 1u);
    ASSERT_EQ(fake.map_results.size(), 3u);
    EXPECT_EQ(TableAddressField(), fake.map_results[2]);
    EXPECT_TRUE(fake.Messages().empty());
    EXPECT_EQ(ListLength(4), 3u);
    EXPECT_EQ(ListLength(0), 1u);
}

TEST(BiosAreaMapping, TableLengthZeroWalksNothingAndSucceeds) {
    FakePlatform fake;
    FakePlatformGuard guard(fake);
    fake.PutEntryPoint(0x10, 0, kTableAddress);
    fake.PutMemory(kTableAddress, MixedTable().Bytes());
    ASSERT_EQ(LoadBiosArea(), 1);
    EXPECT_EQ(fake.Count("map E0000 1234 -> ok"), 1u);
    const std::vector<uint8_t> ep = QueryEntryPoint();
    ASSERT_EQ(ep.size(), sizeof(EntryPointRecord));
    EXPECT_NE(AddressAt(ep.data(), offsetof(EntryPointRecord, StructureTableAddress)), 0u);
    EXPECT_EQ(RecordTotal(), 0u);
    EXPECT_EQ(AllCounts(), 0u);
    EXPECT_TRUE(fake.Messages().empty());
}

TEST(BiosAreaMapping, TableWrappingPast4GiBIsNeverRead) {
    // Both map calls ask for the wrapping range and the companion refuses
    // it, whatever the platform answer.
    const uint32_t address = 0xFFFFFF00;
    const uint16_t length = 0x200;
    for (const bool nt : {true, false}) {
        SCOPED_TRACE(nt ? "NT" : "Windows 98 answer");
        FakePlatform fake;
        FakePlatformGuard guard(fake);
        if (!nt) fake.version = {4, 10, 2222, 1};
        fake.PutEntryPoint(0x10, length, address);
        EXPECT_EQ(LoadBiosArea(), 0);
        const std::vector<uint8_t> ep = QueryEntryPoint();
        ASSERT_EQ(ep.size(), sizeof(EntryPointRecord));
        EXPECT_EQ(AddressAt(ep.data(), offsetof(EntryPointRecord, StructureTableAddress)), 0u);
        EXPECT_EQ(RecordTotal(), 0u);
        EXPECT_EQ(fake.Count("map FFFF0000 10100 -> 0"), 1u);
        EXPECT_EQ(fake.Count("map FFFFFF00 200 -> 0"), 1u);
        EXPECT_EQ(fake.Messages(), std::vector<std::string>{kMapFailed});
    }
}

// ---- the walk -----------------------------------------------------------

TEST(BiosAreaWalk, CountsAndDecodesTypes0To15AndStepsOverTheRest) {
    FakePlatform fake;
    FakePlatformGuard guard(fake);
    const TableBuilder t = MixedTable();
    fake.PutEntryPoint(0x10, static_cast<uint16_t>(t.Offset()), kTableAddress, 1);  // count lies
    fake.PutMemory(kTableAddress, t.Bytes());
    ASSERT_EQ(LoadBiosArea(), 1);

    uint32_t expected[kTypesWithTypeRecord] = {};
    expected[0] = 1;   // after the type 200 structure with strings
    expected[1] = 1;
    expected[4] = 3;   // one of them after the type 127 in the middle
    for (unsigned type = 0; type < kTypesWithTypeRecord; ++type) {
        SCOPED_TRACE("type " + std::to_string(type));
        EXPECT_EQ(g_bios.counts[type], expected[type]);
        EXPECT_EQ(ListLength(type), expected[type]);
    }
    // The processors in table order, each with its own string.
    const uint8_t *cpu = ListHead(4);
    for (const char *name : {"CPU0", "CPU1", "CPU2"}) {
        ASSERT_NE(cpu, nullptr);
        EXPECT_STREQ(StringAt(cpu, offsetof(ProcessorRecord, SocketDesignation)), name);
        cpu = RecordLink(4, cpu);
    }
    const uint8_t *bios = ListHead(0);
    ASSERT_NE(bios, nullptr);
    EXPECT_STREQ(StringAt(bios, offsetof(BiosRecord, Vendor)), "Vendor");
}

TEST(BiosAreaWalk, StructureRunningPastTheTableLengthEndsTheWalk) {
    // The length of the entry point cuts the third structure: inside its
    // header, inside its formatted area, inside its strings, between its
    // two closing NULs.  The two before it are walked, the cut one is not.
    TableBuilder t;
    t.Add(4, 0x0400, Processor(), {"CPU0"});
    t.Add(1, 0x0100, {1, 0, 0, 0}, {"Maker"});
    const uint32_t third = t.Offset();
    t.Add(4, 0x0401, Processor(), {"CPU1"});
    const uint32_t whole = t.Offset();
    const uint32_t cuts[] = {third + 2, third + 10, third + 0x1A + 2, whole - 1};
    for (const uint32_t cut : cuts) {
        SCOPED_TRACE("length " + Hex(cut));
        FakePlatform fake;
        FakePlatformGuard guard(fake);
        fake.PutEntryPoint(0x10, static_cast<uint16_t>(cut), kTableAddress);
        fake.PutMemory(kTableAddress, t.Bytes());
        EXPECT_EQ(LoadBiosArea(), 1);
        EXPECT_EQ(g_bios.counts[4], 1u);
        EXPECT_EQ(g_bios.counts[1], 1u);
        EXPECT_EQ(ListLength(4), 1u);
        EXPECT_EQ(ListLength(1), 1u);
    }
}

TEST(BiosAreaWalk, EveryPlatformAnswerMapsThroughTheCompanion) {
    // A platform other than NT can only be a compatibility layer on an NT
    // kernel, where physical memory is not in the process: the whole attach
    // maps the area and the table as on NT, and code 1 holds the mapped
    // table address.
    struct Row {
        const char *what;
        VersionInfo version;
        bool accept_version_ex;
    } rows[] = {
        {"Windows 98", {4, 10, 2222, 1}, true},
        {"Windows ME", {4, 90, 3000, 1}, true},
        {"Win32s", {3, 10, 0, 0}, true},
        {"Windows 95 through the short record", {4, 0, 950, 1}, false},
        {"NT 5.1", {5, 1, 2600, kPlatformNt}, true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        FakePlatform fake;
        FakePlatformGuard guard(fake);
        fake.version = row.version;
        fake.accept_version_ex = row.accept_version_ex;
        const TableBuilder t = MixedTable();
        fake.ServeBiosTable(kTableAddress, t.Bytes(), 0x80);
        ASSERT_TRUE(AttachSequence());

        EXPECT_EQ(fake.Count("map F0000 FFFE -> ok"), 1u);
        EXPECT_EQ(fake.Count("map E0000 " + Hex(t.Offset() + 0x1234) + " -> ok"), 1u);
        ASSERT_EQ(fake.map_results.size(), 2u);
        EXPECT_EQ(TableAddressField(), fake.map_results[1] + 0x1234);
        EXPECT_EQ(g_bios.counts[4], 3u);
        EXPECT_EQ(ListLength(0), 1u);
        EXPECT_STREQ(StringAt(ListHead(1), offsetof(SystemRecord, Manufacturer)), "Maker");

        ReleaseBiosArea(false);
        EXPECT_EQ(fake.Count("unmap " + Hex(fake.map_results[0])), 1u);
        EXPECT_EQ(fake.Count("unmap "), 1u);
        EXPECT_EQ(fake.Count("free"), 1u);
    }
}

// ---- the release --------------------------------------------------------

// At a dynamic unload the table is unmapped with what its map call returned
// (the first call maps from the 64 KiB boundary below the table, which is
// read 0x1234 into it), before the companion goes; at process exit the
// records still read it, and only the BIOS area is unmapped.
TEST(BiosAreaRelease, TheTableIsUnmappedOnlyWithTheRecords) {
    for (const bool everything : {true, false}) {
        SCOPED_TRACE(everything ? "dynamic unload" : "process exit");
        FakePlatform fake;
        FakePlatformGuard guard(fake);
        const TableBuilder t = MixedTable();
        fake.ServeBiosTable(kTableAddress, t.Bytes());
        ASSERT_EQ(LoadBiosArea(), 1);
        ASSERT_EQ(fake.map_results.size(), 2u);
        EXPECT_EQ(TableAddressField(), fake.map_results[1] + 0x1234);
        const size_t before = fake.log.size();

        ReleaseBiosArea(everything);
        ReleaseBiosArea(everything);
        const std::vector<std::string> tail(fake.log.begin() + static_cast<std::ptrdiff_t>(before), fake.log.end());
        std::vector<std::string> want = {"unmap " + Hex(fake.map_results[0])};
        if (everything) want.push_back("unmap " + Hex(fake.map_results[1]));
        want.push_back("free");
        EXPECT_EQ(tail, want);
        if (!everything) {
            ASSERT_NE(ListHead(1), nullptr);
            EXPECT_STREQ(StringAt(ListHead(1), offsetof(SystemRecord, Manufacturer)), "Maker");
        }
    }
}

// When the first table mapping fails, the second one's answer is unmapped.
TEST(BiosAreaRelease, TheSecondTableMappingIsTheOneUnmapped) {
    FakePlatform fake;
    FakePlatformGuard guard(fake);
    fake.ServeBiosTable(kTableAddress, MixedTable().Bytes());
    fake.map_script = {1, 0, 1};
    ASSERT_EQ(LoadBiosArea(), 1);
    ASSERT_EQ(fake.map_results.size(), 3u);
    ReleaseBiosArea(true);
    EXPECT_EQ(fake.Count("unmap " + Hex(fake.map_results[2])), 1u);
    EXPECT_EQ(fake.Count("unmap "), 2u);
}

TEST(BiosAreaRelease, NoMappingMeansFreeLibraryOnly) {
    FakePlatform fake;
    FakePlatformGuard guard(fake);
    fake.map_script = {0};
    ASSERT_EQ(LoadBiosArea(), 0);
    ReleaseBiosArea(true);
    EXPECT_EQ(fake.Count("unmap "), 0u);
    EXPECT_EQ(fake.Count("free"), 1u);
}

}  // namespace
}  // namespace quorvix
