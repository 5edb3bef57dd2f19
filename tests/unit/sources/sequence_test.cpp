// The load and unload sequence against a fake platform: the version
// classification, the choice of source, the failed attach and the detach
// that follows it, a heap that runs out during the attach, and what the
// detach gives back at FreeLibrary and at process exit.
#include <gtest/gtest.h>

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

using test::AddressAt;
using test::StringAt;
using test::CountingAllocator;
using test::CountingAllocatorGuard;
using test::FakePlatform;
using test::FakePlatformGuard;
using test::Hex;
using test::ListLength;
using test::QueryRecord;
using test::RecordTotal;
using test::TableBuilder;

constexpr uint32_t kTableAddress = 0x000E8010;

const char kCantLoad[] = "Can't Load VEXOHWIO.DLL|QUORVIX.DLL";
const char kIncorrect[] = "VEXOHWIO.DLL is Incorrect|QUORVIX.DLL";
const char kNoAnchor[] = "Can't find DMI Entry Point|QUORVIX.DLL";

// Two system structures and a memory controller (record and handle array:
// two allocations) after them.
TableBuilder SampleTable() {
    TableBuilder t;
    t.Add(1, 0x0100, {1, 2, 0, 0}, {"Maker", "Model"});
    t.Add(1, 0x0101, {1, 2, 0, 0}, {"Other", "Thing"});
    std::vector<uint8_t> controller(15 - 4 + 4, 0);   // Length 19: two handles
    controller[15 - 4] = 0x34;
    controller[15 - 4 + 1] = 0x12;
    t.Add(5, 0x0500, controller);
    t.Add(127, 0xFEFF, {});
    return t;
}

// Both sources hold the same table: the firmware service and the BIOS area.
void ServeBothSources(FakePlatform &fake, const TableBuilder &t) {
    fake.SetFirmwareAnswer(t.Bytes());
    fake.ServeBiosTable(kTableAddress, t.Bytes());
}

bool TookFirmwareTable(const FakePlatform &fake) {
    return fake.Count("firmware ") > 0 && fake.Count("load ") == 0;
}
bool TookBiosArea(const FakePlatform &fake) {
    return fake.Count("firmware ") == 0 && fake.Count("load VEXOHWIO.DLL") == 1;
}

// ---- classification -----------------------------------------------------

TEST(Classification, OnlyNt62TakesTheFirmwareTable) {
    struct Row {
        const char *what;
        bool accept_ex, accept_plain;
        VersionInfo version;
        bool nt62;
        std::vector<std::string> calls;   // of the classification
    } rows[] = {
        {"6.2 through the 156-byte record", true, true, {6, 2, 9200, 2}, true, {"version 156"}},
        {"6.2 through the 148-byte record", false, true, {6, 2, 9200, 2}, true, {"version 156", "version 148"}},
        {"6.1", true, true, {6, 1, 7601, 2}, false, {"version 156"}},
        {"6.3", true, true, {6, 3, 9600, 2}, false, {"version 156"}},
        {"10.0", true, true, {10, 0, 19045, 2}, false, {"version 156"}},
        {"5.1", true, true, {5, 1, 2600, 2}, false, {"version 156"}},
        {"7.2", true, true, {7, 2, 0, 2}, false, {"version 156"}},
        {"6.2 on Windows 9x", true, true, {6, 2, 0, 1}, false, {"version 156"}},
        {"6.2 on Win32s", false, true, {6, 2, 0, 0}, false, {"version 156", "version 148"}},
        {"Windows 98", true, true, {4, 10, 2222, 1}, false, {"version 156"}},
        {"both calls fail", false, false, {6, 2, 9200, 2}, false, {"version 156", "version 148"}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        for (const bool attach : {false, true}) {
            FakePlatform fake;
            FakePlatformGuard guard(fake);
            fake.accept_version_ex = row.accept_ex;
            fake.accept_version = row.accept_plain;
            fake.version = row.version;
            if (!attach) {
                EXPECT_EQ(ClassifyOsVersion(), row.accept_ex || row.accept_plain);
                EXPECT_EQ(g_os_class == OsClass::kNt62, row.nt62);
                EXPECT_EQ(fake.log, row.calls);
                continue;
            }
            // The whole attach: the class picks the source, and either
            // source delivers the same table.
            ServeBothSources(fake, SampleTable());
            EXPECT_TRUE(AttachSequence());
            EXPECT_TRUE(row.nt62 ? TookFirmwareTable(fake) : TookBiosArea(fake));
            EXPECT_EQ(ListLength(1), 2u);
            EXPECT_EQ(ListLength(5), 1u);
            uint8_t ep[kEntryPointRecordSize];
            EXPECT_EQ(QueryRecord(1, ep), !row.nt62);
            EXPECT_TRUE(fake.Messages().empty());
        }
    }
}

// ---- attach and detach --------------------------------------------------

TEST(Sequence, Nt62NeedsNoCompanionAndTheDetachAtExitReleasesNothing) {
    FakePlatform fake;
    FakePlatformGuard guard(fake);
    fake.version = {6, 2, 9200, 2};
    fake.companion_present = false;
    fake.SetFirmwareAnswer(SampleTable().Bytes());
    EXPECT_TRUE(AttachSequence());
    const size_t before = fake.log.size();
    EXPECT_TRUE(DetachSequence(Unload::kProcessExit));
    EXPECT_EQ(fake.log.size(), before);
    EXPECT_TRUE(fake.Messages().empty());
    uint8_t system[sizeof(SystemRecord)];
    EXPECT_TRUE(QueryRecord(3, system));
    EXPECT_STREQ(StringAt(system, offsetof(SystemRecord, Manufacturer)), "Maker");
}

TEST(Sequence, BiosAreaLoadThenDetachReleasesTheAreaAndTheCompanion) {
    FakePlatform fake;
    FakePlatformGuard guard(fake);
    const TableBuilder t = SampleTable();
    ServeBothSources(fake, t);
    ASSERT_TRUE(AttachSequence());
    const std::vector<std::string> attach = {
        "version 156",
        "load VEXOHWIO.DLL",
        "proc VXHW_NT_MapMemory",
        "proc VXHW_NT_UnMapMemory",
        "map F0000 FFFE -> ok",
        "map E0000 " + Hex(t.Offset() + 0x8010) + " -> ok",
    };
    EXPECT_EQ(fake.log, attach);
    ASSERT_EQ(fake.map_results.size(), 2u);

    EXPECT_TRUE(DetachSequence(Unload::kProcessExit));
    std::vector<std::string> all = attach;
    all.push_back("unmap " + Hex(fake.map_results[0]));
    all.push_back("free");
    EXPECT_EQ(fake.log, all);
    // At process exit records and the entry point stay after the detach.
    uint8_t ep[kEntryPointRecordSize];
    EXPECT_TRUE(QueryRecord(1, ep));
    EXPECT_EQ(AddressAt(ep, offsetof(EntryPointRecord, StructureTableAddress)), fake.map_results[1] + 0x8010);
}

TEST(Sequence, FailedAttachAndTheDetachThatFollows) {
    struct Row {
        const char *what;
        void (*setup)(FakePlatform &);
        const char *message;
        size_t frees;
    } rows[] = {
        {"no companion", [](FakePlatform &f) { f.companion_present = false; }, kCantLoad, 0},
        {"no VXHW_NT_MapMemory", [](FakePlatform &f) { f.export_map = false; }, kIncorrect, 1},
        {"no VXHW_NT_UnMapMemory", [](FakePlatform &f) { f.export_unmap = false; }, kIncorrect, 1},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        FakePlatform fake;
        FakePlatformGuard guard(fake);
        ServeBothSources(fake, SampleTable());
        row.setup(fake);
        EXPECT_FALSE(AttachSequence());
        EXPECT_EQ(fake.Messages(), std::vector<std::string>{row.message});
        EXPECT_EQ(fake.Count("map "), 0u);   // LoadFromBiosArea never ran
        EXPECT_TRUE(DetachSequence(Unload::kProcessExit));
        EXPECT_EQ(fake.Count("free"), row.frees);
        EXPECT_EQ(fake.Count("unmap "), 0u);
        EXPECT_EQ(fake.Messages().size(), 1u);
        for (unsigned type = 0; type < kTypesWithTypeRecord; ++type) {
            EXPECT_EQ(ListHead(type), nullptr);
        }
    }
}

TEST(Sequence, NoAnchorStillLoadsWithEveryQueryAnsweringZero) {
    FakePlatform fake;
    FakePlatformGuard guard(fake);
    fake.PutMemory(kTableAddress, SampleTable().Bytes());
    EXPECT_TRUE(AttachSequence());
    EXPECT_EQ(fake.Messages(), std::vector<std::string>{kNoAnchor});
    for (uint32_t code = 1; code <= 17; ++code) {
        uint8_t buf[64];
        EXPECT_FALSE(QueryRecord(code, buf)) << "code " << code;
    }
    EXPECT_TRUE(DetachSequence(Unload::kProcessExit));
    EXPECT_EQ(fake.Count("unmap "), 1u);
    EXPECT_EQ(fake.Count("free"), 1u);
}

// ---- an exhausted heap --------------------------------------------------

TEST(Sequence, ExhaustedHeapFailsTheAttachAndItsDetachFreesWhatWasMade) {
    // Allocations of the BIOS-area load in order: the entry-point record,
    // the first system record, the arena chunk that its StructureRecord
    // (and every later record of the code lists) is carved from, the
    // second system record, the controller record, its handle array.  The
    // firmware-table load makes the same but the entry-point record.
    struct Row {
        bool nt62;
        size_t fail_from;
        bool entry_point;
        size_t systems;
        size_t system_structures;   // StructureRecords of type 1
        size_t controllers;
    } rows[] = {
        {false, 1, false, 0, 0, 0}, {false, 2, true, 0, 0, 0}, {false, 3, true, 1, 0, 0},
        {false, 4, true, 1, 1, 0},  {false, 6, true, 2, 2, 1}, {true, 1, false, 0, 0, 0},
        {true, 2, false, 1, 0, 0},  {true, 5, false, 2, 2, 1},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(std::string(row.nt62 ? "firmware table" : "BIOS area") +
                     ", allocations fail from number " + std::to_string(row.fail_from));
        FakePlatform fake;
        FakePlatformGuard guard(fake);
        CountingAllocator counter;
        CountingAllocatorGuard allocation(counter);
        if (row.nt62) fake.version = {6, 2, 9200, 2};
        ServeBothSources(fake, SampleTable());
        counter.fail_from = row.fail_from;

        EXPECT_FALSE(AttachSequence());
        EXPECT_EQ(counter.allocations, row.fail_from - 1);
        EXPECT_EQ(LiveBlockCount(), row.fail_from - 1);
        uint8_t ep[kEntryPointRecordSize];
        EXPECT_EQ(QueryRecord(1, ep), row.entry_point);
        EXPECT_EQ(ListLength(1), row.systems);
        EXPECT_EQ(ListLength(5), row.controllers);
        EXPECT_EQ(ListLength(kStructureList + 1), row.system_structures);
        if (row.systems > 0) {
            uint8_t system[sizeof(SystemRecord)];
            ASSERT_TRUE(QueryRecord(3, system));
            EXPECT_STREQ(StringAt(system, offsetof(SystemRecord, Manufacturer)), "Maker");
        }
        // The loader's detach after the failed attach gives back the
        // BIOS-area mapping and the companion as usual, and every block and
        // buffer too, even when it says the process is exiting.
        // The table mapping goes with the records, once the table was mapped
        // (the entry-point record is made before).
        EXPECT_TRUE(DetachSequence(Unload::kProcessExit));
        EXPECT_EQ(fake.Count("free"), row.nt62 ? 0u : 1u);
        EXPECT_EQ(fake.Count("unmap "), row.nt62 ? 0u : row.entry_point ? 2u : 1u);
        if (!row.nt62 && row.entry_point) {
            EXPECT_EQ(fake.Count("unmap " + Hex(fake.map_results.at(1))), 1u);
        }
        EXPECT_EQ(counter.live(), 0u);
        EXPECT_EQ(LiveBlockCount(), 0u);
        EXPECT_TRUE(fake.heap_blocks.empty());
        EXPECT_EQ(RecordTotal(), 0u);
    }
}

TEST(Sequence, AFailedAllocationEndsTheWalkThoughTheHeapServesTheNextOne) {
    // A memory device first, then the sample table.  Allocations of the
    // BIOS-area load in order: the entry-point record, the arena chunk that
    // the device's record (code 0x113) is the first piece of, the first
    // system record, the second, the controller record, its handle array.
    // The firmware-table load makes the same but the entry-point record.
    // Each row fails one of them; a load that went on past it would ask
    // for more, and succeed.
    TableBuilder t;
    std::vector<uint8_t> device(0x15 - 4, 0);
    device[0x10 - 4] = 1;   // Device Locator: string 1
    t.Add(17, 0x1100, device, {"DIMM 0"});
    t.Raw(SampleTable().Bytes());
    const unsigned devices = static_cast<unsigned>(ListOfCode(VEXO_QUERY_MEMORY_DEVICE));
    struct Row {
        const char *what;
        bool nt62;
        size_t fail_only;
        size_t calls;   // allocation calls the load makes
        bool entry_point;
        size_t device_records, device_structures, systems;
    } rows[] = {
        {"nothing fails", false, 0, 6, true, 1, 1, 2},
        {"the device record's arena chunk", false, 2, 2, true, 0, 0, 0},
        {"the first system record", false, 3, 3, true, 1, 1, 0},
        {"the controller's handle array", false, 6, 6, true, 1, 1, 2},
        {"firmware table: nothing fails", true, 0, 5, false, 1, 1, 2},
        {"firmware table: the device record's arena chunk", true, 1, 1, false, 0, 0, 0},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        FakePlatform fake;
        FakePlatformGuard guard(fake);
        CountingAllocator counter;
        CountingAllocatorGuard allocation(counter);
        if (row.nt62) fake.version = {6, 2, 9200, 2};
        ServeBothSources(fake, t);
        counter.fail_only = row.fail_only;

        EXPECT_EQ(AttachSequence(), row.fail_only == 0);
        EXPECT_EQ(counter.calls, row.calls);
        EXPECT_EQ(LiveBlockCount(), row.calls - (row.fail_only == 0 ? 0 : 1));
        uint8_t ep[kEntryPointRecordSize];
        EXPECT_EQ(QueryRecord(1, ep), row.entry_point);
        EXPECT_EQ(ListLength(devices), row.device_records);
        EXPECT_EQ(ListLength(kStructureList + 17), row.device_structures);
        EXPECT_EQ(ListLength(1), row.systems);
        EXPECT_EQ(ListLength(kStructureList + 127), row.fail_only == 0 ? 1u : 0u);
        // The detach of the failed attach frees what was made, as a dynamic
        // unload after a load that succeeded does.
        EXPECT_TRUE(DetachSequence(row.fail_only == 0 ? Unload::kDynamic : Unload::kProcessExit));
        EXPECT_EQ(counter.live(), 0u);
        EXPECT_EQ(LiveBlockCount(), 0u);
    }
}

// ---- what the detach gives back -----------------------------------------

// Every answer of codes 1 to 17, byte for byte as delivered (empty where
// nothing is), with string references replaced by their text so that two
// loads at different addresses compare equal.
std::vector<std::string> AllAnswers() {
    std::vector<std::string> answers;
    for (uint32_t code = 1; code <= 17; ++code) {
        uint8_t buf[64] = {};
        if (!QueryRecord(code, buf)) {
            answers.emplace_back();
            continue;
        }
        std::string text(reinterpret_cast<const char *>(buf), code == 1 ? 8 : 4);
        if (code == 3) text += StringAt(buf, offsetof(SystemRecord, Manufacturer));
        answers.push_back(text);
    }
    return answers;
}

// Records come from the platform's heap (the default allocator), so the
// fake's list of live heap blocks is everything the load holds.
void ServeFromTheHeap(FakePlatform &fake, bool nt62) {
    SetAllocator(nullptr);
    if (nt62) fake.version = {6, 2, 9200, 2};
    ServeBothSources(fake, SampleTable());
}

TEST(Sequence, DynamicUnloadFreesEverythingAndAReloadBuildsTheSameAgain) {
    for (const bool nt62 : {true, false}) {
        SCOPED_TRACE(nt62 ? "firmware table" : "BIOS area");
        FakePlatform fake;
        FakePlatformGuard guard(fake);
        ServeFromTheHeap(fake, nt62);

        ASSERT_TRUE(AttachSequence());
        const std::vector<std::string> first = AllAnswers();
        EXPECT_EQ(ListLength(1), 2u);
        // The dump's own copy of the table goes at the unload too.
        DumpStructureTable();
        // Four records and arrays of codes 2 to 17, the arena chunk of the
        // StructureRecords, then the entry point or the table buffer, and
        // the dump's copy.
        EXPECT_EQ(LiveBlockCount(), nt62 ? 5u : 6u);
        EXPECT_EQ(fake.heap_blocks.size(), 7u);
        EXPECT_TRUE(DetachSequence(Unload::kDynamic));
        EXPECT_TRUE(fake.heap_blocks.empty());
        EXPECT_EQ(LiveBlockCount(), 0u);
        EXPECT_EQ(RecordTotal(), 0u);
        EXPECT_EQ(AllAnswers(), std::vector<std::string>(17));
        // The BIOS area, then the table with the address its map call
        // returned (not where it is read), then the companion.
        std::vector<std::string> release;
        for (const std::string &l : fake.log)
            if (l.rfind("unmap ", 0) == 0 || l == "free") release.push_back(l);
        if (nt62) {
            EXPECT_TRUE(release.empty());
        } else {
            ASSERT_EQ(fake.map_results.size(), 2u);
            EXPECT_EQ(release, (std::vector<std::string>{"unmap " + Hex(fake.map_results[0]),
                                                         "unmap " + Hex(fake.map_results[1]), "free"}));
        }

        // The next load of the same library starts from nothing.
        ASSERT_TRUE(AttachSequence());
        EXPECT_EQ(AllAnswers(), first);
        EXPECT_EQ(ListLength(1), 2u);
        EXPECT_TRUE(DetachSequence(Unload::kDynamic));
        EXPECT_TRUE(fake.heap_blocks.empty());
    }
}

TEST(Sequence, DetachAtProcessExitFreesNothing) {
    for (const bool nt62 : {true, false}) {
        SCOPED_TRACE(nt62 ? "firmware table" : "BIOS area");
        FakePlatform fake;
        FakePlatformGuard guard(fake);
        ServeFromTheHeap(fake, nt62);
        ASSERT_TRUE(AttachSequence());
        const std::vector<std::string> answers = AllAnswers();
        const size_t blocks = fake.heap_blocks.size();
        EXPECT_TRUE(DetachSequence(Unload::kProcessExit));
        EXPECT_EQ(fake.Count("heapfree"), 0u);
        EXPECT_EQ(fake.heap_blocks.size(), blocks);
        EXPECT_EQ(AllAnswers(), answers);
        // The records still read the table: only the BIOS area is unmapped.
        EXPECT_EQ(fake.Count("unmap "), nt62 ? 0u : 1u);
    }
}

}  // namespace
}  // namespace quorvix
