// The typed records of kDetailRecords and the StructureRecords, from
// hand-built structures: fields only inside the formatted area, a
// structure's own strings, every type, and the query's steps for their
// codes and code 0x100.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "support/decoded.h"
#include "support/table_builder.h"

namespace quorvix::test {
namespace {

// Goes into the count before a call, so that a count left alone can be told from one set to 0; the
// tests below meet both.
constexpr uint32_t kUntouched = 0xDEADBEEF;

// Structure byte at offset off in the made structures below: never 0.
uint8_t P(uint32_t off) { return static_cast<uint8_t>(off * 3 + 0x11); }
// The low byte comes first, as in the table: P16(0x1A) joins P(0x1A) = 0x5F and P(0x1B) = 0x62
// into 0x625F.
uint16_t P16(uint32_t off) { return static_cast<uint16_t>(P(off) | (P(off + 1) << 8)); }
// The upper half is widened to unsigned before the shift; as a promoted int, a half of 0x8000 or
// more would be shifted into the sign bit.
uint32_t P32(uint32_t off) { return P16(off) | (static_cast<uint32_t>(P16(off + 2)) << 16); }

// The formatted area after the header up to length, each byte P(offset),
// except the string numbers at the offsets given, which name strings 1, 2, ...
std::vector<uint8_t> Body(uint8_t length, const std::vector<uint8_t> &string_at) {
    // The vector starts at structure offset 4, so index and offset differ by 4: the string number
    // at 0x20 goes to body[0x1C]. Offsets in string_at must therefore be 4 or more.
    std::vector<uint8_t> body;
    for (uint32_t off = 4; off < length; ++off) body.push_back(P(off));
    uint8_t n = 1;
    for (uint8_t at : string_at) {
        // An offset past a shortened Length is skipped, but n still advances, so the other fields
        // name the same strings at either length.
        if (at < length) body[at - 4u] = n;
        ++n;
    }
    return body;
}

// Queries a record by value. The 0xEE fill makes a field the query fails to write show up as
// neither zero nor null. Pointers in the copy, such as Formatted, can lead into the table, so
// callers keep their Decoded in scope while they use them.
template <typename R>
R Get(uint32_t code) {
    R r;
    std::memset(&r, 0xEE, sizeof r);
    uint32_t count = kUntouched;
    // EXPECT, not ASSERT: the fatal macros return without a value and don't compile in a function
    // that returns R.
    EXPECT_EQ(VEXOIoControl(code, nullptr, 0, &r, sizeof r, &count), 1) << code;
    EXPECT_EQ(count, sizeof r);
    return r;
}

// One record type tried at two lengths. The check gets only the flag and fetches the record itself
// through Get, so the table must be decoded before it runs.
struct FitCase {
    const char *name;
    uint8_t type;
    // This is the last field's offset plus its size: 0x32 + 1 = 0x33 for the processor's one-byte
    // socket type, 0x62 + 2 = 0x64 for the memory device's revision number.
    uint8_t full;   // the Length at which the last field just fits
    std::vector<uint8_t> string_at;
    std::function<void(bool whole)> check;   // whole: Length full; else full - 1
};

// Strings of each made structure: "s1", "s2", ...
std::vector<std::string> Strings(size_t n) {
    std::vector<std::string> s;
    for (size_t i = 1; i <= n; ++i) s.push_back("s" + std::to_string(i));
    return s;
}

TEST(DetailRecords, EachRecordAtTheLengthItsLastFieldJustFitsAndOneByteShort) {
    const FitCase cases[] = {
        {"processor detail", 4, 0x33, {0x20, 0x21, 0x22, 0x32}, [](bool whole) {
             const auto r = Get<ProcessorDetailRecord>(VEXO_QUERY_PROCESSOR_DETAIL);
             EXPECT_EQ(r.L1CacheHandle, P16(0x1A));
             EXPECT_EQ(Str(r.SerialNumber), "s1");
             EXPECT_EQ(Str(r.PartNumber), "s3");
             EXPECT_EQ(r.CoreCount, P(0x23));
             EXPECT_EQ(r.ProcessorFamily2, P16(0x28));
             EXPECT_EQ(r.ThreadEnabled, P16(0x30));
             EXPECT_EQ(Str(r.SocketType), whole ? "s4" : "(null)");
             EXPECT_EQ(r.Link, nullptr);
         }},
        {"memory array", 16, 0x17, {}, [](bool whole) {
             const auto r = Get<MemoryArrayRecord>(VEXO_QUERY_MEMORY_ARRAY);
             EXPECT_EQ(r.Location, P(0x04));
             EXPECT_EQ(r.MaximumCapacity, P32(0x07));
             EXPECT_EQ(r.NumberOfMemoryDevices, P16(0x0D));
             EXPECT_EQ(r.ExtendedMaximumCapacity[0], whole ? P32(0x0F) : 0u);
             EXPECT_EQ(r.ExtendedMaximumCapacity[1], whole ? P32(0x13) : 0u);
         }},
        {"memory device", 17, 0x64, {0x10, 0x11, 0x17, 0x18, 0x19, 0x1A, 0x2B}, [](bool whole) {
             const auto r = Get<MemoryDeviceRecord>(VEXO_QUERY_MEMORY_DEVICE);
             EXPECT_EQ(r.PhysicalMemoryArrayHandle, P16(0x04));
             EXPECT_EQ(r.Size, P16(0x0C));
             EXPECT_EQ(Str(r.DeviceLocator), "s1");
             EXPECT_EQ(Str(r.BankLocator), "s2");
             EXPECT_EQ(r.TypeDetail, P16(0x13));
             EXPECT_EQ(Str(r.PartNumber), "s6");
             EXPECT_EQ(r.ExtendedSize, P32(0x1C));
             EXPECT_EQ(r.MemoryOperatingModeCapability, P16(0x29));
             EXPECT_EQ(Str(r.FirmwareVersion), "s7");
             EXPECT_EQ(r.LogicalSize[1], P32(0x50));
             EXPECT_EQ(r.RcdManufacturerId, P16(0x60));
             EXPECT_EQ(r.RcdRevisionNumber, whole ? P16(0x62) : 0u);
         }},
        {"memory mapped address", 19, 0x1F, {}, [](bool whole) {
             const auto r = Get<MemoryMappedAddressRecord>(VEXO_QUERY_MEMORY_MAPPED_ADDRESS);
             EXPECT_EQ(r.StartingAddress, P32(0x04));
             EXPECT_EQ(r.PartitionWidth, P(0x0E));
             EXPECT_EQ(r.ExtendedStartingAddress[1], P32(0x13));
             EXPECT_EQ(r.ExtendedEndingAddress[0], whole ? P32(0x17) : 0u);
             EXPECT_EQ(r.ExtendedEndingAddress[1], whole ? P32(0x1B) : 0u);
         }},
    };
    for (const FitCase &c : cases) {
        for (const bool whole : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (whole ? ", whole" : ", one byte short"));
            const uint8_t length = static_cast<uint8_t>(whole ? c.full : c.full - 1);
            TableBuilder t;
            // One byte short, the last field's last byte is the first byte
            // of the string-set: there, but not the field's.
            t.Add(c.type, 0x1234, Body(length, c.string_at), Strings(c.string_at.size()));
            Decoded d(t.Bytes());
            c.check(whole);
        }
    }
}

TEST(DetailRecords, ShortStructuresHoldZeroWhereTheirFieldsAreMissing) {
    TableBuilder t;
    t.Add(17, 0x1100, Body(0x15, {0x10, 0x11}), {"DIMM A", "BANK 0"});   // SMBIOS 2.1's Length
    t.Add(4, 0x0400, Body(0x1A, {0x04, 0x07, 0x10}), {"CPU", "Maker", "Version"});   // 2.0: nothing from 0x1A
    Decoded d(t.Bytes());
    const auto dev = Get<MemoryDeviceRecord>(VEXO_QUERY_MEMORY_DEVICE);
    EXPECT_EQ(dev.Length, 0x15);
    EXPECT_EQ(dev.Speed, 0u);                // 0x15 to 0x16: past Length
    EXPECT_EQ(dev.MemoryType, P(0x12));
    EXPECT_EQ(Str(dev.DeviceLocator), "DIMM A");
    EXPECT_EQ(dev.Manufacturer, nullptr);    // 0x17: past Length
    const auto cpu = Get<ProcessorDetailRecord>(VEXO_QUERY_PROCESSOR_DETAIL);
    EXPECT_EQ(cpu.Length, 0x1A);
    EXPECT_EQ(cpu.L1CacheHandle, 0u);
    EXPECT_EQ(cpu.SerialNumber, nullptr);
    EXPECT_EQ(cpu.ThreadCount2, 0u);
    // Code 6's record of the same structure is as it always was.
    ProcessorRecord p;
    uint32_t count = 0;
    p.Link = nullptr;
    ASSERT_EQ(VEXOIoControl(VEXO_QUERY_PROCESSOR, nullptr, 0, &p, sizeof p, &count), 1);
    EXPECT_EQ(Str(p.ProcessorVersion), "Version");
}

// Strings of the typed records never pass through the slot table: the
// string numbers of codes 2 to 17 still resolve as they always did.
TEST(DetailRecords, OwnStringsLeaveTheSlotCarryOverAlone) {
    TableBuilder t;
    t.Add(0, 0x0000, {1, 2, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {"Vendor", "1.0", "carried"});
    t.Add(17, 0x1100, Body(0x1B, {0x10, 0x11, 0x17}), {"DIMM 0", "BANK 0", "Maker"});
    t.Add(1, 0x0100, {1, 2, 0, 3}, {"Sys maker", "Sys model"});
    Decoded d(t.Bytes());
    const auto &system = Decoded::Head<SystemRecord>(1);
    EXPECT_EQ(Str(system.Manufacturer), "Sys maker");
    EXPECT_EQ(Str(system.SerialNumber), "carried");   // slot 3, from type 0
    const auto dev = Get<MemoryDeviceRecord>(VEXO_QUERY_MEMORY_DEVICE);
    EXPECT_EQ(Str(dev.Manufacturer), "Maker");        // its own string 3
    // A number beyond the structure's own strings gives 0, not a slot.
    TableBuilder u;
    u.Add(0, 0x0000, {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {"a", "b", "c", "d"});
    u.Add(17, 0x1100, Body(0x1B, {0x10, 0x11, 0x17}), {"only"});
    Decoded e(u.Bytes());
    const auto lone = Get<MemoryDeviceRecord>(VEXO_QUERY_MEMORY_DEVICE);
    EXPECT_EQ(Str(lone.DeviceLocator), "only");
    EXPECT_EQ(lone.BankLocator, nullptr);
    EXPECT_EQ(lone.Manufacturer, nullptr);
}

TEST(StructureRecords, EveryStructureOfEveryTypeInTableOrderAfterType127Too) {
    TableBuilder t;
    t.Add(1, 0x0100, {1, 0, 0, 0}, {"Maker", "Model"});
    // Taken before the Add, the offset is where the next structure will start; it is compared with
    // Formatted below.
    const uint32_t second = t.Offset();
    t.Add(200, 0xC800, {0xAB, 0xCD}, {"oem"});
    t.Add(127, 0xFEFF, {});
    const uint32_t fourth = t.Offset();
    t.Add(200, 0xC801, {}, {});
    t.Add(1, 0x0101, {1, 0, 0, 0}, {"After the end"});
    Decoded d(t.Bytes());
    // The count takes in types without a decoded record of their own: two of type 1, two of type
    // 200 and the 127.
    EXPECT_EQ(g_decode.visited, 5u);
    EXPECT_EQ(Decoded::Count(1), 2u);   // code 3 as always: the walk goes past type 127

    const auto oem = Get<StructureRecord>(VEXO_QUERY_STRUCTURE(200));
    EXPECT_EQ(oem.Type, 200);
    EXPECT_EQ(oem.Length, 6);
    EXPECT_EQ(oem.Handle, 0xC800);
    // Formatted points into the table itself, at the header's first byte, so structure offsets
    // index it directly: the first byte after the header is Formatted[4].
    EXPECT_EQ(oem.Formatted, reinterpret_cast<const uint8_t *>(d.At(second)));
    EXPECT_EQ(oem.Formatted[4], 0xAB);
    ASSERT_EQ(oem.StringCount, 1);
    EXPECT_EQ(Str(oem.Strings[0]), "oem");
    ASSERT_NE(oem.Link, nullptr);
    const StructureRecord &next = *oem.Link;
    EXPECT_EQ(next.Handle, 0xC801);
    EXPECT_EQ(next.Formatted, reinterpret_cast<const uint8_t *>(d.At(fourth)));
    EXPECT_EQ(next.StringCount, 0);
    EXPECT_NE(next.Strings, nullptr);   // an array even when it is empty
    EXPECT_EQ(next.Link, nullptr);

    const auto end = Get<StructureRecord>(VEXO_QUERY_STRUCTURE(127));
    EXPECT_EQ(end.Handle, 0xFEFF);
    const auto sys = Get<StructureRecord>(VEXO_QUERY_STRUCTURE(1));
    ASSERT_EQ(sys.StringCount, 2);
    // String numbers start at 1 and the array at 0, so string 2 is Strings[1].
    EXPECT_EQ(Str(sys.Strings[1]), "Model");
    // Link joins structures of the same type, passing over the three that stand between these two
    // in the table.
    ASSERT_NE(sys.Link, nullptr);
    EXPECT_EQ(Str(sys.Link->Strings[0]), "After the end");
}

TEST(StructureRecords, ThreeHundredStringsGiveTheFirst255) {
    std::vector<std::string> many;
    for (int i = 1; i <= 300; ++i) many.push_back("str" + std::to_string(i));
    TableBuilder t;
    t.Add(17, 0x1100, Body(0x1B, {0x10}), many);
    Decoded d(t.Bytes());
    const auto s = Get<StructureRecord>(VEXO_QUERY_STRUCTURE(17));
    // A string number is one byte, so no field could name a string past 255. A count merely cut to
    // a byte would be 300 - 256 = 44.
    ASSERT_EQ(s.StringCount, 255);
    EXPECT_EQ(Str(s.Strings[0]), "str1");
    EXPECT_EQ(Str(s.Strings[254]), "str255");
    const auto dev = Get<MemoryDeviceRecord>(VEXO_QUERY_MEMORY_DEVICE);
    EXPECT_EQ(Str(dev.DeviceLocator), "str1");
}

TEST(CodesFrom0x100, AnAbsentTypeAnswersZeroAndWritesNothing) {
    TableBuilder t;
    t.Add(1, 0x0100, {1, 0, 0, 0}, {"Maker"});
    Decoded d(t.Bytes());
    std::vector<uint32_t> codes = {VEXO_QUERY_STRUCTURE(0), VEXO_QUERY_STRUCTURE(255)};
    for (const RecordSpec &record : kDetailRecords) codes.push_back(record.code);
    for (uint32_t code : codes) {
        SCOPED_TRACE(code);
        std::vector<uint8_t> out(512, 0xCC);
        uint32_t count = kUntouched;
        EXPECT_EQ(VEXOIoControl(code, nullptr, 0, out.data(), RecordForCode(code)->size, &count), 0);
        EXPECT_EQ(count, kUntouched);
        EXPECT_EQ(out, std::vector<uint8_t>(512, 0xCC));
    }
}

TEST(CodesFrom0x100, WrongSizesWriteNothingAndNeighbouringCodesAreRefused) {
    TableBuilder t;
    t.Add(17, 0x1100, Body(0x1B, {}), {});
    Decoded d(t.Bytes());
    const uint32_t sizes[][2] = {{VEXO_QUERY_LIBRARY_INFO, sizeof(LibraryInfoRecord)},
                                 {VEXO_QUERY_MEMORY_DEVICE, sizeof(MemoryDeviceRecord)},
                                 {VEXO_QUERY_STRUCTURE(17), sizeof(StructureRecord)}};
    for (const auto &c : sizes) {
        for (uint32_t wrong : {0u, c[1] - 1, c[1] + 1}) {
            SCOPED_TRACE(std::to_string(c[0]) + " size " + std::to_string(wrong));
            std::vector<uint8_t> out(200, 0xCC);
            uint32_t count = kUntouched;
            EXPECT_EQ(VEXOIoControl(c[0], nullptr, 0, out.data(), wrong, &count), 0);
            EXPECT_EQ(count, kUntouched);
            EXPECT_EQ(out, std::vector<uint8_t>(200, 0xCC));
        }
    }
    // The codes on either side of the typed records' that no record has.
    std::vector<uint32_t> refused = {18u, 0xFFu, 0x101u, 0x1FFu, 0x300u};
    for (const RecordSpec &record : kDetailRecords) {
        for (const uint32_t near : {record.code - 1, record.code + 1}) {
            bool taken = near == VEXO_QUERY_LIBRARY_INFO;
            for (const RecordSpec &other : kDetailRecords) taken = taken || other.code == near;
            if (!taken) refused.push_back(near);
        }
    }
    for (uint32_t code : refused) {
        for (uint32_t size : {0u, 17u, 20u, 125u}) {
            SCOPED_TRACE(std::to_string(code) + " size " + std::to_string(size));
            std::vector<uint8_t> out(200, 0xCC);
            uint32_t count = kUntouched;
            EXPECT_EQ(VEXOIoControl(code, nullptr, 0, out.data(), size, &count), 0);
            EXPECT_EQ(count, 0u);
            EXPECT_EQ(out, std::vector<uint8_t>(200, 0xCC));
        }
    }
}

TEST(CodesFrom0x100, TheLibraryRecordIsAlwaysThere) {
    Decoded d({});
    const auto info = Get<LibraryInfoRecord>(VEXO_QUERY_LIBRARY_INFO);
    EXPECT_EQ(info.LibraryMajor, QUORVIX_VERSION_MAJOR);
    EXPECT_EQ(info.LibraryMinor, QUORVIX_VERSION_MINOR);
    EXPECT_EQ(info.LibraryPatch, QUORVIX_VERSION_PATCH);
    EXPECT_EQ(info.StructureCount, 0u);
}

}  // namespace
}  // namespace quorvix::test
