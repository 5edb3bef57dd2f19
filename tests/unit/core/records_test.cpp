// Records of types 0 to 15, byte for byte, from hand-built structures.
#include <gtest/gtest.h>

#include "support/decoded.h"
#include "support/table_builder.h"

namespace quorvix::test {
namespace {

// Builds small tables by hand, decodes them through Decoded and compares the resulting records
// field by field with the bytes that went in. TableBuilder puts a four-byte header before a body,
// so a body of n bytes gives a Length of n + 4. String numbers are resolved through a slot table
// that outlives a single structure, so the order of the Add calls decides many expected strings.
// This helper copies n bytes from p into a vector, which lets raw array fields be compared with a
// byte list.
std::vector<uint8_t> Bytes(const void *p, size_t n) {
    const auto *b = static_cast<const uint8_t *>(p);
    return std::vector<uint8_t>(b, b + n);
}

// ---- types 0 to 3 ----------------------------------------------------------

std::vector<uint8_t> BiosBody(uint8_t length) {
    // Vendor 1, Version 2, segment 0xE800, date 3, ROM size 0x0F, then the
    // characteristics 80 98 8B 3F 01 00 00 00 and extension bytes.
    std::vector<uint8_t> body = {1, 2, 0x00, 0xE8, 3, 0x0F, 0x80, 0x98, 0x8B, 0x3F, 0x01, 0x00, 0x00, 0x00};
    while (body.size() + 4 < length) body.push_back(static_cast<uint8_t>(0xA0 + body.size()));
    // The fixed part is 14 bytes, which makes Length 18 with the header, the least this can
    // return. For 19 one byte, 0xAE, is added at offset 0x12; for 24 six are added, 0xAE to 0xB3.
    return body;
}

TEST(BiosRecord, FieldsAndTheCharacteristicsExtensionByLength) {
    // 18 ends right before the extension bytes, 19 holds the first of them, and 24 holds several.
    for (uint8_t length : {uint8_t{18}, uint8_t{19}, uint8_t{24}}) {
        SCOPED_TRACE(length);
        TableBuilder t;
        t.Add(0, 0x0000, BiosBody(length), {"Vendor", "1.2", "01/02/2003"});
        Decoded d(t.Bytes());
        const auto &r = Decoded::Head<BiosRecord>(0);
        EXPECT_EQ(r.Length, length);
        EXPECT_EQ(Str(r.Vendor), "Vendor");
        EXPECT_EQ(Str(r.BiosVersion), "1.2");
        EXPECT_EQ(r.BiosStartingAddressSegment, 0xE800);
        EXPECT_EQ(Str(r.BiosReleaseDate), "01/02/2003");
        EXPECT_EQ(r.BiosRomSize, 0x0F);
        EXPECT_EQ(Bytes(r.BiosCharacteristics, 8), (std::vector<uint8_t>{0x80, 0x98, 0x8B, 0x3F, 0x01, 0, 0, 0}));
        if (length > 18) {
            // The extension is a pointer into the table and not a copy. The structure is the first
            // in the table, so its offset 0x12 is also the table's offset 0x12.
            EXPECT_EQ(reinterpret_cast<const char *>(r.CharacteristicsExtension), d.At(0x12));
        } else {
            EXPECT_EQ(r.CharacteristicsExtension, nullptr);
        }
        EXPECT_EQ(r.Link, nullptr);
    }
}

TEST(BiosRecord, VendorNumberZeroGivesNoVendorOnly) {
    TableBuilder t;
    auto body = BiosBody(18);
    // Number 0 means no string, even though "x" is there as string 1. The other numbers keep their
    // meaning: 2 is still "1.2" and 3 is still "date".
    body[0] = 0;
    t.Add(0, 0x0000, body, {"x", "1.2", "date"});
    Decoded d(t.Bytes());
    const auto &r = Decoded::Head<BiosRecord>(0);
    EXPECT_EQ(r.Vendor, nullptr);
    EXPECT_EQ(Str(r.BiosVersion), "1.2");
    EXPECT_EQ(Str(r.BiosReleaseDate), "date");
}

TEST(SystemRecord, LaterFieldsChangeNothing) {
    std::vector<uint8_t> body8 = {1, 2, 3, 4};
    std::vector<uint8_t> body27 = body8;
    // Nineteen more bytes raise the Length from 8 to 27. None of them may reach the record, whose
    // four strings must come out the same both times.
    for (int i = 0; i < 19; ++i) body27.push_back(static_cast<uint8_t>(0x10 + i));  // UUID .. Family
    std::vector<uint8_t> first, second;
    for (const auto &body : {body8, body27}) {
        TableBuilder t;
        t.Add(1, 0x0100, body, {"M", "P", "V", "S"});
        Decoded d(t.Bytes());
        const auto &r = Decoded::Head<SystemRecord>(1);
        EXPECT_EQ(Str(r.Manufacturer) + Str(r.ProductName) + Str(r.Version) + Str(r.SerialNumber), "MPVS");
        // Each string pointer is turned into its offset from the table's start, because the two
        // tables lie at different addresses. The table is short enough for the offsets to fit in a
        // byte.
        std::vector<uint8_t> strings;
        for (const char *s : {r.Manufacturer, r.ProductName, r.Version, r.SerialNumber}) strings.push_back(static_cast<uint8_t>(s - d.At(0)));
        (first.empty() ? first : second) = strings;
    }
    // The same string offsets relative to the strings' start.
    EXPECT_EQ(first[1] - first[0], second[1] - second[0]);
}

TEST(BaseboardRecord, TwoStructuresTwoRecordsLinked) {
    TableBuilder t;
    t.Add(2, 0x0200, {1, 2, 3, 4, 5}, {"Board maker", "Board", "v1", "SN1", "tag"});
    t.Add(2, 0x0201, {1, 0, 0, 0, 0}, {"Second"});
    Decoded d(t.Bytes());
    const auto &a = Decoded::Nth<BaseboardRecord>(2, 0);
    const auto &b = Decoded::Nth<BaseboardRecord>(2, 1);
    EXPECT_EQ(Str(a.Manufacturer), "Board maker");
    EXPECT_EQ(Str(a.Product), "Board");
    EXPECT_EQ(Str(a.Version), "v1");
    EXPECT_EQ(Str(a.SerialNumber), "SN1");
    // The link holds the address of the next record of the same type, in table order, and is null
    // in the last one.
    EXPECT_EQ(a.Link, &b);
    EXPECT_EQ(b.Handle, 0x0201);
    EXPECT_EQ(Str(b.Manufacturer), "Second");
    EXPECT_EQ(b.Link, nullptr);
}

TEST(ChassisRecord, TypeByteKeepsTheLockBit) {
    TableBuilder t;
    t.Add(3, 0x0300, {1, 0x83, 2, 3, 4, 3, 3, 3, 2}, {"Case co", "v", "SN", "AT"});
    Decoded d(t.Bytes());
    const auto &r = Decoded::Head<ChassisRecord>(3);
    EXPECT_EQ(Str(r.Manufacturer), "Case co");
    // 0x83 is the lock bit 0x80 together with chassis type 3. The byte is passed on unmasked, so a
    // reader who wants only the type must clear the top bit.
    EXPECT_EQ(r.ChassisType, 0x83);
    EXPECT_EQ(Str(r.Version), "v");
    EXPECT_EQ(Str(r.SerialNumber), "SN");
    EXPECT_EQ(Str(r.AssetTagNumber), "AT");
}

TEST(Records, HeaderIsCopiedAndTheLinkIsLast) {
    TableBuilder t;
    for (uint8_t type = 0; type < 16; ++type) {
        t.Add(type, static_cast<uint16_t>(0x1234 + type), std::vector<uint8_t>(0x16, 0), {});
    }
    Decoded d(t.Bytes());
    for (unsigned type = 0; type < 16; ++type) {
        SCOPED_TRACE(type);
        const uint8_t *r = ListHead(type);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r[0], type);
        EXPECT_EQ(r[1], 0x1A);
        EXPECT_EQ(GetU16(r + 2), 0x1234 + type);
        EXPECT_EQ(AddressAt(r, RecordSize(type) - sizeof(void *)), 0u);
    }
    const uint32_t sizes[16] = {sizeof(BiosRecord),          sizeof(SystemRecord),        sizeof(BaseboardRecord),
                                sizeof(ChassisRecord),       sizeof(ProcessorRecord),     sizeof(MemoryControllerRecord),
                                sizeof(MemoryModuleRecord),  sizeof(CacheRecord),         sizeof(PortConnectorRecord),
                                sizeof(SystemSlotRecord),    sizeof(OnboardDevicesRecord), sizeof(OemStringsRecord),
                                sizeof(ConfigOptionsRecord), sizeof(BiosLanguageRecord),  sizeof(GroupAssociationsRecord),
                                sizeof(EventLogRecord)};
    for (unsigned type = 0; type < 16; ++type) EXPECT_EQ(RecordSize(type), sizes[type]) << type;
}

// ---- types 4 and 5 ---------------------------------------------------------

std::vector<uint8_t> ProcessorBody(uint8_t socket, uint8_t maker, uint8_t version) {
    // These 22 bytes make Length 26 with the header. Words are little-endian: 64 00 is a clock of
    // 100, B8 0B is 0x0BB8 or 3000, and D0 07 is 0x07D0 or 2000.
    return {socket, 0x03, 0xBF, maker, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, version,
            0x8A, 0x64, 0x00, 0xB8, 0x0B, 0xD0, 0x07, 0x41, 0x2C};
}

TEST(ProcessorRecord, FieldsFromTheFirst26BytesOnly) {
    auto body = ProcessorBody(1, 2, 3);
    // The filler repeats 4, 5 and 6, which are valid string numbers here. A field wrongly taken
    // from this area would therefore show "serial", "asset" or "part" instead of passing unnoticed
    // as null.
    for (int i = 0; i < 0x30 - 0x1A; ++i) body.push_back(static_cast<uint8_t>(4 + (i % 3)));  // later fields
    TableBuilder t;
    t.Add(4, 0x0400, body, {"CPU0", "Maker", "Model", "serial", "asset", "part"});
    Decoded d(t.Bytes());
    const auto &r = Decoded::Head<ProcessorRecord>(4);
    EXPECT_EQ(r.Length, 0x30);
    EXPECT_EQ(Str(r.SocketDesignation), "CPU0");
    EXPECT_EQ(r.ProcessorType, 0x03);
    EXPECT_EQ(r.ProcessorFamily, 0xBF);
    EXPECT_EQ(Str(r.ProcessorManufacturer), "Maker");
    EXPECT_EQ(Bytes(r.ProcessorId, 8), (std::vector<uint8_t>{0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88}));
    EXPECT_EQ(Str(r.ProcessorVersion), "Model");
    EXPECT_EQ(r.Voltage, 0x8A);
    EXPECT_EQ(r.ExternalClock, 100);
    EXPECT_EQ(r.MaxSpeed, 3000);
    EXPECT_EQ(r.CurrentSpeed, 2000);
    EXPECT_EQ(r.Status, 0x41);
    EXPECT_EQ(r.ProcessorUpgrade, 0x2C);
}

TEST(ProcessorRecord, EmptiesTheSlotTableBeforeCollecting) {
    TableBuilder t;
    // The order of these structures is the test. The OEM strings fill slots 1 to 3, the processor
    // must empty them before storing its own two, and the type 6 then asks for a slot that its own
    // single string does not fill.
    t.Add(11, 0x0B00, {3}, {"o1", "o2", "o3"});
    t.Add(4, 0x0400, ProcessorBody(1, 2, 3), {"CPU0", "Maker"});   // version names string 3
    t.Add(6, 0x0600, {2, 0, 0, 0, 0, 0, 0, 0}, {"DIMM"});          // names string 2
    t.Add(4, 0x0401, ProcessorBody(0, 0, 0), {});
    t.Add(8, 0x0800, {1, 0, 1, 0, 0}, {"P1"});                     // names string 1 twice
    Decoded d(t.Bytes());
    const auto &p = Decoded::Nth<ProcessorRecord>(4, 0);
    EXPECT_EQ(Str(p.SocketDesignation), "CPU0");
    EXPECT_EQ(Str(p.ProcessorManufacturer), "Maker");
    EXPECT_EQ(p.ProcessorVersion, nullptr) << "string 3 of the OEM structure must not leak in";
    // After the processor, slot 2 holds its "Maker".
    EXPECT_EQ(Str(Decoded::Head<MemoryModuleRecord>(6).SocketDesignation), "Maker");
    // This processor has no strings at all, so whatever is found in the slots afterwards was
    // stored by the type 8 that follows it.
    const auto &q = Decoded::Nth<ProcessorRecord>(4, 1);
    EXPECT_EQ(q.SocketDesignation, nullptr);
    EXPECT_EQ(q.ProcessorManufacturer, nullptr);
    EXPECT_EQ(q.ProcessorVersion, nullptr);
    EXPECT_EQ(Str(Decoded::Head<PortConnectorRecord>(8).ExternalReferenceDesignator), "P1");
    // Slots count from 1 up to and including kSlotCount, and 0 marks an empty one. Slot 1 is left
    // out because it holds "P1".
    for (unsigned slot = 2; slot <= kSlotCount; ++slot) ASSERT_EQ(g_decode.slots[slot], 0u) << slot;
}

// Pairs a Length byte with the number of whole handles that fit from offset 0x0F on: (Length - 15)
// / 2 rounded down, and 0 below 15. Length 18 gives 1 and Length 255 gives 120.
struct HandleCase {
    uint8_t length;
    size_t handles;
};

TEST(MemoryControllerRecord, HandleArrayLengthFollowsTheLengthByteAlone) {
    const HandleCase cases[] = {{14, 0}, {15, 0}, {16, 0}, {17, 1}, {18, 1}, {19, 2}, {0x14, 2}, {255, 120}};
    for (const HandleCase &c : cases) {
        SCOPED_TRACE(static_cast<int>(c.length));
        std::vector<uint8_t> body = {0x03, 0x0E, 0x04, 0x02, 0x0B, 0x44, 0x33, 0x22, 0x11, 0x07, 4};
        // The bytes from offset 0x0F on count up from 1, so each handle has its own value: the
        // first is 0x0201 and the last of the 120 is 0xF0EF. The counter reaches only 240 and so
        // never wraps a byte.
        for (int i = 0; body.size() + 4 < c.length; ++i) body.push_back(static_cast<uint8_t>(i + 1));
        // This matters for Length 14 alone: it cuts the body from 11 bytes to 10 and drops the
        // slot count. For the other lengths the size already fits.
        body.resize(c.length - 4u);
        TableBuilder t;
        t.Add(5, 0x0500, body, {"ignored"});
        Decoded d(t.Bytes());
        const auto &r = Decoded::Head<MemoryControllerRecord>(5);
        EXPECT_EQ(r.ErrorDetectingMethod, 0x03);
        EXPECT_EQ(r.ErrorCorrectingCapability, 0x0E);
        EXPECT_EQ(r.SupportedInterleave, 0x04);
        EXPECT_EQ(r.CurrentInterleave, 0x02);
        EXPECT_EQ(r.MaximumMemoryModuleSize, 0x0B);
        EXPECT_EQ(r.SupportedSpeeds, 0x3344);
        EXPECT_EQ(r.SupportedMemoryTypes, 0x1122);
        EXPECT_EQ(r.MemoryModuleVoltage, 0x07);
        // At Length 14 the slot count's offset 0x0E is the first string byte.
        EXPECT_EQ(r.NumberOfAssociatedMemorySlots, c.length < 15 ? 'i' : 4);
        // The array pointer is set even when no handle fits, so a reader must go by the Length and
        // not by a null check. The slot count is no guide either: it says 4 while the array holds
        // anywhere from 0 to 120 handles.
        ASSERT_NE(r.MemoryModuleConfigurationHandles, nullptr);
        for (size_t i = 0; i < c.handles; ++i) {
            const uint16_t want = static_cast<uint16_t>((2 * i + 1) | ((2 * i + 2) << 8));
            ASSERT_EQ(r.MemoryModuleConfigurationHandles[i], want) << i;
        }
        // The array is exactly n handles: a record plus its array are two
        // blocks, and the StructureRecord's arena chunk a third.
        EXPECT_EQ(LiveBlockCount(), 3u);
    }
}

TEST(MemoryControllerRecord, LeavesTheSlotTableAlone) {
    TableBuilder t;
    // Leaves "slot A" and "slot B" in slots 1 and 2. The type 6 at the end has one string but
    // names number 2, so it shows "slot B" only if the type 5 in between did not empty the table.
    t.Add(9, 0x0900, {1, 0, 0, 0, 0, 0, 0, 0}, {"slot A", "slot B"});
    t.Add(5, 0x0500, std::vector<uint8_t>(11, 0), {"own string"});
    t.Add(6, 0x0600, {2, 0, 0, 0, 0, 0, 0, 0}, {"DIMM"});
    Decoded d(t.Bytes());
    EXPECT_EQ(Str(Decoded::Head<MemoryModuleRecord>(6).SocketDesignation), "slot B");
}

// ---- types 6 to 9 ----------------------------------------------------------

TEST(MemoryModuleAndCacheRecords, Fields) {
    TableBuilder t;
    t.Add(6, 0x0600, {1, 0x01, 0x3C, 0x02, 0x00, 0x0A, 0x8A, 0x00}, {"BANK 0"});
    // The last four bytes count towards the Length of 0x13 but belong to none of the fields
    // checked below. Their odd values would stand out if a field were read from too far along.
    t.Add(7, 0x0700, {1, 0x80, 0x01, 0x20, 0x00, 0x20, 0x00, 0x02, 0x00, 0x02, 0x00, 0xAA, 0xBB, 0xCC, 0xDD},
          {"L1"});
    Decoded d(t.Bytes());
    const auto &m = Decoded::Head<MemoryModuleRecord>(6);
    EXPECT_EQ(Str(m.SocketDesignation), "BANK 0");
    EXPECT_EQ(m.BankConnections, 0x01);
    EXPECT_EQ(m.CurrentSpeed, 0x3C);
    EXPECT_EQ(m.CurrentMemoryType, 0x0002);
    EXPECT_EQ(m.InstalledSize, 0x0A);
    EXPECT_EQ(m.EnabledSize, 0x8A);
    EXPECT_EQ(m.ErrorStatus, 0x00);
    const auto &c = Decoded::Head<CacheRecord>(7);
    EXPECT_EQ(c.Length, 0x13);
    EXPECT_EQ(Str(c.SocketDesignation), "L1");
    // The two bytes 80 01 form a little-endian word, hence 0x0180.
    EXPECT_EQ(c.CacheConfiguration, 0x0180);
    EXPECT_EQ(c.MaximumCacheSize, 0x0020);
    EXPECT_EQ(c.InstalledSize, 0x0020);
    EXPECT_EQ(c.SupportedSramType, 0x0002);
    EXPECT_EQ(c.CurrentSramType, 0x0002);
}

TEST(PortConnectorAndSlotRecords, Fields) {
    TableBuilder t;
    t.Add(8, 0x0800, {0, 0x00, 1, 0x0F, 0x0D}, {"Keyboard"});
    t.Add(8, 0x0801, {0, 0x12, 0, 0x00, 0x10}, {});
    t.Add(9, 0x0900, {1, 0xA5, 0x05, 0x03, 0x04, 0x01, 0x00, 0x0C, 0x01, 0, 0, 0, 0}, {"PCIE1"});
    Decoded d(t.Bytes());
    const auto &p = Decoded::Nth<PortConnectorRecord>(8, 0);
    // Number 0 gives a null pointer, while number 1 in the same structure resolves to "Keyboard".
    // In the second structure both numbers are 0, so both pointers are null.
    EXPECT_EQ(p.InternalReferenceDesignator, nullptr);
    EXPECT_EQ(p.InternalConnectorType, 0x00);
    EXPECT_EQ(Str(p.ExternalReferenceDesignator), "Keyboard");
    EXPECT_EQ(p.ExternalConnectorType, 0x0F);
    EXPECT_EQ(p.PortType, 0x0D);
    const auto &q = Decoded::Nth<PortConnectorRecord>(8, 1);
    EXPECT_EQ(q.InternalReferenceDesignator, nullptr);
    EXPECT_EQ(q.ExternalReferenceDesignator, nullptr);
    EXPECT_EQ(q.InternalConnectorType, 0x12);
    const auto &s = Decoded::Head<SystemSlotRecord>(9);
    EXPECT_EQ(s.Length, 0x11);
    EXPECT_EQ(Str(s.SlotDesignation), "PCIE1");
    EXPECT_EQ(s.SlotType, 0xA5);
    EXPECT_EQ(s.SlotDataBusWidth, 0x05);
    EXPECT_EQ(s.CurrentUsage, 0x03);
    EXPECT_EQ(s.SlotLength, 0x04);
    // The slot identifier is the word 01 00, and the characteristics byte 0x0C comes right after
    // it. The five bytes that follow add to the Length but are not checked.
    EXPECT_EQ(s.SlotId, 0x0001);
    EXPECT_EQ(s.SlotCharacteristics1, 0x0C);
}

TEST(MemoryModuleRecord, StringCarryOverFromTheStructureBefore) {
    struct Case {
        const char *before;
        uint8_t before_type;
        std::vector<uint8_t> before_body;
        std::vector<std::string> before_strings;
        const char *want;
    };
    // The type 6 names string 2 and brings only one, so it shows what its predecessor left in slot
    // 2. Types 9 and 14 leave their second string there, type 4 empties the table and fills only
    // slot 1, and type 15 stores none of its strings.
    const Case cases[] = {
        {"after a type 9 with two strings", 9, {1, 0, 0, 0, 0, 0, 0, 0}, {"a", "b"}, "b"},
        {"after a type 4 with one string", 4, ProcessorBody(1, 0, 0), {"a"}, "(null)"},
        {"after a type 14 with two strings", 14, {1}, {"g", "h"}, "h"},
        {"after a type 15 after a type 9", 15, std::vector<uint8_t>(0x13, 0), {"x", "y"}, "(null)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.before);
        TableBuilder t;
        t.Add(c.before_type, 0x1000, c.before_body, c.before_strings);
        t.Add(6, 0x0600, {2, 0, 0, 0, 0, 0, 0, 0}, {"own"});
        // Each table is decoded from empty slots. Otherwise the "h" left by the type 14 case would
        // turn up in the type 15 case, which expects null.
        Decoded d(t.Bytes());
        EXPECT_EQ(Str(Decoded::Head<MemoryModuleRecord>(6).SocketDesignation), c.want);
    }
}

TEST(CacheRecord, ThreeRecordsLinkedInOrder) {
    TableBuilder t;
    for (uint16_t i = 0; i < 3; ++i) t.Add(7, static_cast<uint16_t>(0x0700 + i), std::vector<uint8_t>(15, 0), {"L"});
    Decoded d(t.Bytes());
    const auto list = Decoded::List(7);
    ASSERT_EQ(list.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        const auto &r = *reinterpret_cast<const CacheRecord *>(list[i]);
        EXPECT_EQ(r.Handle, 0x0700 + i);
        // The first two records link to their successor and the third ends the list with null.
        EXPECT_EQ(reinterpret_cast<const uint8_t *>(r.Link), i < 2 ? list[i + 1] : nullptr);
    }
}

// ---- types 10 to 15 --------------------------------------------------------

TEST(OnboardDevicesRecord, TheFirstTwoDevices) {
    TableBuilder t;
    t.Add(10, 0x0A00, {0x83, 1, 0x05, 2}, {"Video", "Sound"});
    // A third device is present, but the record has room for two, so this one must match the
    // record before it apart from header and link.
    t.Add(10, 0x0A01, {0x83, 1, 0x05, 2, 0x87, 3}, {"Video", "Sound", "SATA"});
    t.Add(10, 0x0A02, {0x81, 0}, {});     // Length 6, empty string-set
    t.Add(10, 0x0A03, {0x81, 1}, {"Net"}); // Length 6: device 2 from string bytes
    Decoded d(t.Bytes());
    const auto &a = Decoded::Nth<OnboardDevicesRecord>(10, 0);
    const auto &b = Decoded::Nth<OnboardDevicesRecord>(10, 1);
    for (const auto *r : {&a, &b}) {
        EXPECT_EQ(r->DeviceType1, 0x83);
        EXPECT_EQ(Str(r->DescriptionString1), "Video");
        EXPECT_EQ(r->DeviceType2, 0x05);
        EXPECT_EQ(Str(r->DescriptionString2), "Sound");
    }
    const auto &c = Decoded::Nth<OnboardDevicesRecord>(10, 2);
    EXPECT_EQ(c.Length, 6);
    EXPECT_EQ(c.DeviceType1, 0x81);
    EXPECT_EQ(c.DescriptionString1, nullptr);
    // With Length 6, the second device is read from offsets 6 and 7, beyond the formatted area.
    // Here those are the two NULs of the empty string-set, so both the type and the string number
    // are 0.
    EXPECT_EQ(c.DeviceType2, 0);
    EXPECT_EQ(c.DescriptionString2, nullptr);
    const auto &e = Decoded::Nth<OnboardDevicesRecord>(10, 3);
    EXPECT_EQ(Str(e.DescriptionString1), "Net");
    EXPECT_EQ(e.DeviceType2, 'N');
    // String number 'e' (0x65) resolves through slot 0x65: never written.
    EXPECT_EQ(e.DescriptionString2, nullptr);
}

// One structure with its Count byte and own strings, and the array expected from it. The wanted
// entries can outnumber the strings, since the Count alone sets the array's length.
struct CountCase {
    uint8_t type;
    uint8_t count;
    std::vector<std::string> strings;
    std::vector<std::string> want;   // the string array
};

TEST(StringArrayRecords, CountDecidesTheArrayNotTheStrings) {
    // Before each case: a type 14 structure leaves "g1".."g4" in slots 1-4.
    const CountCase cases[] = {
        {11, 3, {"a", "b", "c"}, {"a", "b", "c"}},
        {11, 0, {}, {}},
        {12, 2, {"a", "b", "c"}, {"a", "b"}},
        {12, 3, {"a"}, {"a", "g2", "g3"}},
        {11, 5, {"a", "b"}, {"a", "b", "g3", "g4", "(null)"}},
    };
    for (const CountCase &c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + " count " + std::to_string(c.count));
        TableBuilder t;
        t.Add(14, 0x0E00, {1}, {"g1", "g2", "g3", "g4"});
        // Own strings overwrite the slots from 1 up and leave the higher ones. With Count 5 and
        // two strings, the entries are "a", "b", then "g3" and "g4" from the type 14, and null for
        // slot 5, which was never filled.
        t.Add(c.type, 0x0B00, {c.count}, c.strings);
        Decoded d(t.Bytes());
        // Type 12 is read through the type 11 struct as well, so the test depends on both records
        // having the same layout.
        const auto &r = Decoded::Head<OemStringsRecord>(c.type);
        EXPECT_EQ(r.Type, c.type);
        EXPECT_EQ(r.Count, c.count);
        // The array pointer is set even for Count 0, where it has no entry to read.
        ASSERT_NE(r.Strings, nullptr);
        std::vector<std::string> got;
        for (uint8_t i = 0; i < r.Count; ++i) got.push_back(Str(r.Strings[i]));
        EXPECT_EQ(got, c.want);
    }
}

TEST(StringArrayRecords, TwoRecordsEachWithItsOwnArray) {
    TableBuilder t;
    t.Add(11, 0x0B00, {1}, {"first"});
    t.Add(11, 0x0B01, {1}, {"second"});
    Decoded d(t.Bytes());
    const auto &a = Decoded::Nth<OemStringsRecord>(11, 0);
    const auto &b = Decoded::Nth<OemStringsRecord>(11, 1);
    // Both structures store their string in slot 1. If the records pointed at the slot table
    // instead of at arrays of their own, the first would read "second" by now.
    EXPECT_NE(a.Strings, b.Strings);
    EXPECT_EQ(Str(a.Strings[0]), "first");
    EXPECT_EQ(Str(b.Strings[0]), "second");
    EXPECT_EQ(a.Link, &b);
}

TEST(BiosLanguageRecord, CurrentLanguageFromOffset0x15) {
    // Body indexes are structure offsets less the four header bytes, so 0x11 below is offset 0x15.
    // The body ends right after that byte, which makes the Length 0x16.
    std::vector<uint8_t> body(0x16 - 4, 0);
    body[0] = 3;      // Installable Languages
    body[0x11] = 2;   // 0x15: Current Language
    TableBuilder t;
    t.Add(13, 0x0D00, body, {"en|US|iso8859-1", "fr|FR|iso8859-1", "de|DE|iso8859-1"});
    Decoded d(t.Bytes());
    const auto &r = Decoded::Head<BiosLanguageRecord>(13);
    EXPECT_EQ(r.InstallableLanguages, 3);
    EXPECT_EQ(Str(r.CurrentLanguage), "fr|FR|iso8859-1");
}

TEST(GroupAndEventLogRecords, HeaderAndLinkOnlyAndTheirStrings) {
    TableBuilder t;
    // Follow the slots: this structure leaves "m" and "p" in 1 and 2, the type 14 replaces "m"
    // with "group", and the type 15 stores nothing. The last system structure has no strings and
    // names 3, 2 and 1 to read all three slots back.
    t.Add(1, 0x0100, {1, 2, 0, 0}, {"m", "p"});
    t.Add(14, 0x0E00, {1, 0x04, 0x00, 0x04}, {"group"});
    t.Add(15, 0x0F00, std::vector<uint8_t>(0x13, 0x55), {"log1", "log2", "log3"});
    t.Add(1, 0x0101, {3, 2, 1, 0}, {});   // strings 1..3 as left behind
    Decoded d(t.Bytes());
    EXPECT_EQ(Decoded::Head<GroupAssociationsRecord>(14).Handle, 0x0E00);
    EXPECT_EQ(Decoded::Head<EventLogRecord>(15).Handle, 0x0F00);
    EXPECT_EQ(Decoded::Head<EventLogRecord>(15).Length, 0x17);
    const auto &s = Decoded::Nth<SystemRecord>(1, 1);
    // Type 14 took slot 1; type 15 collected nothing; slot 2 is still "p".
    EXPECT_EQ(Str(s.ProductName), "p");
    EXPECT_EQ(Str(s.Version), "group");
    // Slot 3 was never filled. Had the type 15 stored its strings, "log3" would appear here.
    EXPECT_EQ(s.Manufacturer, nullptr);
}

}  // namespace
}  // namespace quorvix::test
