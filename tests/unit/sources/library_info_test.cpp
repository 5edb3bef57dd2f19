// LibraryInfoRecord (code 0x100) after each source: which source answered,
// the SMBIOS version, and why there is no table.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "decode/decode.h"
#include "lifecycle/sequence.h"
#include "quorvix.h"
#include "sources/sources.h"
#include "support/fake_platform.h"
#include "support/fixture_tables.h"
#include "support/fixtures.h"
#include "support/table_builder.h"

namespace quorvix {
namespace {

using test::FakePlatform;
using test::FakePlatformGuard;
using test::TableBuilder;

// Lies below the BIOS area at 0xF0000, so the table bytes and the entry points never overlap in
// the fake's memory.
constexpr uint32_t kTableAddress = 0x000E2000;

// Three structures, the end-of-table one included, which is why the tests expect a StructureCount
// of 3. With the raw header in front the answer still fits a first buffer of 256 bytes.
TableBuilder SmallTable() {
    TableBuilder t;
    t.Add(1, 0x0100, {1, 0, 0, 0}, {"Maker"});
    t.Add(17, 0x1100, std::vector<uint8_t>(0x11, 0));
    t.Add(127, 0xFEFF, {});
    return t;
}

// Fills the record with 0xEE before the query, so a field the library leaves unwritten reads as
// 0xEE and not as a plausible zero. The query must succeed even after a load that found no table.
LibraryInfoRecord Info() {
    LibraryInfoRecord r;
    std::memset(&r, 0xEE, sizeof r);
    uint32_t count = 0;
    EXPECT_EQ(VEXOIoControl(VEXO_QUERY_LIBRARY_INFO, nullptr, 0, &r, sizeof r, &count), 1);
    EXPECT_EQ(count, sizeof r);
    return r;
}

// The three fields go together: a status without a table leaves no stale length, address or count
// behind.
void ExpectNoTable(const LibraryInfoRecord &r) {
    EXPECT_EQ(r.TableLength, 0u);
    EXPECT_EQ(r.TableAddress, nullptr);
    EXPECT_EQ(r.StructureCount, 0u);
}

// The load reports success in each row; only Status tells a table that was read from the reasons
// for having none.
TEST(LibraryInfo, FirmwareTableSource) {
    const TableBuilder t = SmallTable();
    struct Row {
        const char *what;
        void (*setup)(FakePlatform &);
        uint8_t status;
    } rows[] = {
        {"a table", [](FakePlatform &) {}, VEXO_STATUS_TABLE_READ},
        {"the service gives nothing", [](FakePlatform &f) { f.firmware_present = false; },
         VEXO_STATUS_NO_FIRMWARE_TABLE},
        {"no memory for the buffer", [](FakePlatform &f) { f.heap_failures = {1}; }, VEXO_STATUS_NO_TABLE_MEMORY},
        {"no memory for the second buffer", [](FakePlatform &f) { f.heap_failures = {2}; },
         VEXO_STATUS_NO_TABLE_MEMORY},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        FakePlatform fake;
        FakePlatformGuard guard(fake);
        // Version 6.2 of the NT platform makes the library ask the firmware-table service; the
        // Source check below confirms it.
        fake.version = {6, 2, 9200, kPlatformNt};
        fake.SetFirmwareAnswer(t.Bytes());
        // Bytes 1 to 3 of the raw header are major, minor and docrev. They are patched after
        // SetFirmwareAnswer, which puts the answer in place.
        fake.firmware[1] = 3;   // SMBIOS 3.2, docrev 1
        fake.firmware[2] = 2;
        fake.firmware[3] = 1;
        // 300 bytes exceed the first buffer of 256, so allocation 2 takes place and can fail. The
        // row that fails allocation 1 stops before the size matters.
        if (row.status == VEXO_STATUS_NO_TABLE_MEMORY) {
            // A table larger than the first buffer: two buffers are asked for.
            fake.firmware.resize(300, 0);
        }
        // Runs last, so that a row's change is not overwritten by the common answer.
        row.setup(fake);
        ASSERT_TRUE(AttachSequence());
        const LibraryInfoRecord r = Info();
        EXPECT_EQ(r.LibraryMajor, QUORVIX_VERSION_MAJOR);
        EXPECT_EQ(r.LibraryMinor, QUORVIX_VERSION_MINOR);
        EXPECT_EQ(r.LibraryPatch, QUORVIX_VERSION_PATCH);
        EXPECT_EQ(r.Source, VEXO_SOURCE_FIRMWARE_TABLE);
        EXPECT_EQ(r.Status, row.status);
        if (row.status != VEXO_STATUS_TABLE_READ) {
            ExpectNoTable(r);
            continue;
        }
        EXPECT_EQ(r.SmbiosMajor, 3);
        EXPECT_EQ(r.SmbiosMinor, 2);
        EXPECT_EQ(r.SmbiosDocrev, 1);
        // The length leaves out the 8-byte raw header, and the address below skips it too, inside
        // the buffer the library keeps.
        EXPECT_EQ(r.TableLength, t.Offset());
        EXPECT_EQ(r.TableAddress, g_firmware.buffer + kRawHeaderSize);
        EXPECT_EQ(r.StructureCount, 3u);
    }
}

// The version comes from an intact "_SM_" anchor exactly 16 bytes before "_DMI_": with "_DMI_" at
// 0x30 only 0x20 counts, not 0x10. Otherwise the BCD byte decides, 0x27 giving 2.7.
TEST(LibraryInfo, BiosAreaVersionIsThatOfTheSmEntryPointAroundTheAnchor) {
    // The "_DMI_" entry point carries BCD revision 2.7; an "_SM_" entry point
    // of 3.4 lies wherever the row puts it.
    const TableBuilder t = SmallTable();
    // Negative because 0 is a valid offset, used by the first row; sm_at is signed for this
    // reason.
    constexpr int kNone = -1;
    struct Row {
        const char *what;
        uint32_t dmi_at;
        int sm_at;
        bool broken_anchor;
        uint8_t major, minor;
    } rows[] = {
        {"_SM_ at 0 of the area, _DMI_ at 0x10", 0x10, 0x00, false, 3, 4},
        {"_SM_ at 0x20, _DMI_ at 0x30", 0x30, 0x20, false, 3, 4},
        {"_SM_ at 0xFFD0, _DMI_ at 0xFFE0", 0xFFE0, 0xFFD0, false, 3, 4},
        {"_DMI_ at 0 of the area: the BCD revision", 0x00, kNone, false, 2, 7},
        {"no _SM_: the BCD revision", 0x30, kNone, false, 2, 7},
        {"an _SM_ 32 bytes before: the BCD revision", 0x30, 0x10, false, 2, 7},
        {"an _SM_ 16 bytes after: the BCD revision", 0x10, 0x20, false, 2, 7},
        {"a broken _SM_ anchor: the BCD revision", 0x30, 0x20, true, 2, 7},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        FakePlatform fake;
        FakePlatformGuard guard(fake);
        fake.PutMemory(kTableAddress, t.Bytes());
        if (row.sm_at != kNone) {
            fake.PutSmEntryPoint(static_cast<uint32_t>(row.sm_at), 3, 4);
            // Replaces the last character of the anchor, leaving "_SMX". The version bytes 3.4
            // stay in place, so code that skipped the anchor check would report them instead of
            // 2.7.
            if (row.broken_anchor) fake.PutBiosArea(static_cast<uint32_t>(row.sm_at) + 3, {'X'});
        }
        fake.PutEntryPoint(row.dmi_at, static_cast<uint16_t>(t.Offset()), kTableAddress, 3, 0x27);
        ASSERT_TRUE(AttachSequence());
        const LibraryInfoRecord r = Info();
        EXPECT_EQ(r.Source, VEXO_SOURCE_BIOS_AREA);
        EXPECT_EQ(r.Status, VEXO_STATUS_TABLE_READ);
        EXPECT_EQ(r.SmbiosMajor, row.major);
        EXPECT_EQ(r.SmbiosMinor, row.minor);
        // Neither of these entry points states a docrev, so it stays 0 whichever one gave the
        // version.
        EXPECT_EQ(r.SmbiosDocrev, 0);
        EXPECT_EQ(r.TableLength, t.Offset());
        // The address is where the table was mapped in the process, not the physical
        // kTableAddress.
        EXPECT_EQ(AddressOf(r.TableAddress), g_bios.table_mapping);
        EXPECT_EQ(r.StructureCount, 3u);
        // The count of code 0x100 is every structure; the BIOS-area
        // counters stay types 0 to 15.
        EXPECT_EQ(g_bios.counts[1], 1u);
    }
}

// The version is known once the entry point is read, before the table is mapped. A failed table
// mapping therefore still reports 2.7, while the two earlier failures report 0.0.
TEST(LibraryInfo, BiosAreaSourceStatuses) {
    const TableBuilder t = SmallTable();
    struct Row {
        const char *what;
        void (*setup)(FakePlatform &);
        uint8_t status;
        uint8_t major, minor;
    } rows[] = {
        {"the table cannot be mapped", [](FakePlatform &f) { f.map_script = {1, 0, 0}; },
         VEXO_STATUS_NO_TABLE_MAPPING, 2, 7},
        {"no entry point", [](FakePlatform &f) { f.PutBiosArea(0x30, {'_', 'X', 'M', 'I', '_'}); },
         VEXO_STATUS_NO_ENTRY_POINT, 0, 0},
        {"the BIOS area cannot be mapped", [](FakePlatform &f) { f.map_script = {0}; }, VEXO_STATUS_NO_BIOS_AREA,
         0, 0},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        FakePlatform fake;
        FakePlatformGuard guard(fake);
        fake.ServeBiosTable(kTableAddress, t.Bytes(), 0x30);
        // Written over the entry point ServeBiosTable placed at the same offset, to fix the
        // revision at 2.7.
        fake.PutEntryPoint(0x30, static_cast<uint16_t>(t.Offset()), kTableAddress, 3, 0x27);
        // Must follow both writes above, or the entry point would restore the anchor that the "no
        // entry point" row spoils.
        row.setup(fake);
        ASSERT_TRUE(AttachSequence());
        const LibraryInfoRecord r = Info();
        EXPECT_EQ(r.Source, VEXO_SOURCE_BIOS_AREA);
        EXPECT_EQ(r.Status, row.status);
        EXPECT_EQ(r.SmbiosMajor, row.major);
        EXPECT_EQ(r.SmbiosMinor, row.minor);
        EXPECT_EQ(r.SmbiosDocrev, 0);
        ExpectNoTable(r);
    }
}

// The firmware images: where the anchor lies inside an "_SM_" entry point,
// the version is that entry point's (read here straight off the image).
TEST(LibraryInfo, FirmwareImagesGiveTheVersionOfTheirSmEntryPoint) {
    for (const char *name : {"seabios-pc-full.mem", "seabios-pc-plain.mem", "seabios-q35-smp8.mem", "ovmf-q35.mem"}) {
        SCOPED_TRACE(name);
        const std::vector<uint8_t> image = test::ReadFile(test::UnpackedImagePath(name));
        ASSERT_GE(image.size(), 0x100000u);
        // The last 64 KiB of the first MiB, so offsets in area match those PutBiosArea takes.
        const std::vector<uint8_t> area(image.begin() + 0xF0000, image.begin() + 0x100000);
        int at = -1;
        // Anchors lie on 16-byte boundaries. The bound leaves room for the 15-byte entry point, so
        // the last paragraph, 0xFFF0, is still looked at.
        for (uint32_t off = 0; off + 15 <= area.size(); off += 16) {
            if (std::memcmp(&area[off], "_DMI_", 5) == 0) {
                at = static_cast<int>(off);
                break;
            }
        }
        FakePlatform fake;
        FakePlatformGuard guard(fake);
        fake.PutBiosArea(0, area);
        uint32_t table = 0, length = 0;
        if (at >= 0) {
            // The entry point holds the table length as 16 bits at offset 6 and its physical
            // address as 32 bits at offset 8.
            length = GetU16(&area[static_cast<size_t>(at) + 6]);
            table = GetU32(&area[static_cast<size_t>(at) + 8]);
            // Widened first, so that on 64-bit builds a large address plus the length cannot wrap
            // round and pass the check.
            ASSERT_LE(size_t{table} + length, image.size());
            fake.PutMemory(table, std::vector<uint8_t>(image.data() + table, image.data() + table + length));
        }
        ASSERT_TRUE(AttachSequence());
        const LibraryInfoRecord r = Info();
        if (at < 0) {
            // OVMF publishes only an "_SM3_" entry point, which the BIOS area
            // source does not read.
            EXPECT_EQ(r.Status, VEXO_STATUS_NO_ENTRY_POINT);
            continue;
        }
        // Keeps the subtractions below inside the area.
        ASSERT_GE(at, 16);
        ASSERT_EQ(std::memcmp(&area[static_cast<size_t>(at) - 16], "_SM_", 4), 0);
        EXPECT_EQ(r.Status, VEXO_STATUS_TABLE_READ);
        // Major and minor are bytes 6 and 7 of the "_SM_" entry point, which starts 16 bytes
        // before the "_DMI_" anchor.
        EXPECT_EQ(r.SmbiosMajor, area[static_cast<size_t>(at) - 16 + 6]);
        EXPECT_EQ(r.SmbiosMinor, area[static_cast<size_t>(at) - 16 + 7]);
        EXPECT_EQ(r.TableLength, length);
        // The expected count comes from the test support's own listing of the same bytes, not from
        // the library's walk.
        EXPECT_EQ(r.StructureCount, test::ListStructures(fake.ReadMemory(table, length)).size());
    }
}

}  // namespace
}  // namespace quorvix
