// Real tables, the typed records of kDetailRecords and the StructureRecords:
// every structure's StructureRecord (type, handle, formatted bytes,
// strings) and every field of each typed record, each against what
// dmidecode -u prints for the same file.
//
// dmidecode's ways, and where the records differ from what it prints:
//   - with an "_SM3_" entry point it stops at type 127, with "_SM_" after
//     the entry point's structure count; the records go on to the end of
//     the table.  No fixture has a structure that dmidecode leaves out
//     (fixtures_test checks that both list the same structures);
//   - it takes a type 34 of Length 0x10 for one of Length 0x0B: it shows 11
//     bytes and reads the strings from 0x0B; the StructureRecord keeps the
//     Length byte, its 16 bytes and the strings after them (SuperMicro
//     X9DBL, handle 0x004E: dmidecode's "LM78-2" is bytes 0x0B to 0x0F and
//     the record's string "2");
//   - -u does not end on a structure with 255 or more strings; no fixture
//     has one (the made structures of structures_test do).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "decode/decode.h"
#include "decode/record_fields.h"
#include "quorvix.h"
#include "support/fixtures.h"
#include "support/real_fixtures.h"
#include "support/table_builder.h"

namespace quorvix {
namespace {

using test::DmiStructure;
using test::RealFixture;

// A field of a typed record of kDetailRecords, per the SMBIOS standard's
// offsets (written here apart from the library's field lists).
struct Field {
    const char *name;
    size_t record_offset;
    uint8_t src;     // structure offset
    size_t width;
    bool string;
};

// What this test expects of one typed record: its structure type and
// every field after the header, in record order.
struct Expected {
    uint32_t code;
    uint8_t type;
    size_t record_size;
    std::vector<Field> fields;
};

#define QV_F(T, m, src) Field{#m, offsetof(T, m), src, sizeof(T::m), false}
#define QV_S(T, m, src) Field{#m, offsetof(T, m), src, sizeof(T::m), true}

const std::vector<Expected> &ExpectedRecords() {
    static const std::vector<Expected> kExpected = {
        {VEXO_QUERY_PROCESSOR_DETAIL, 4, sizeof(ProcessorDetailRecord),
         {QV_F(ProcessorDetailRecord, L1CacheHandle, 0x1A), QV_F(ProcessorDetailRecord, L2CacheHandle, 0x1C),
          QV_F(ProcessorDetailRecord, L3CacheHandle, 0x1E), QV_S(ProcessorDetailRecord, SerialNumber, 0x20),
          QV_S(ProcessorDetailRecord, AssetTag, 0x21), QV_S(ProcessorDetailRecord, PartNumber, 0x22),
          QV_F(ProcessorDetailRecord, CoreCount, 0x23), QV_F(ProcessorDetailRecord, CoreEnabled, 0x24),
          QV_F(ProcessorDetailRecord, ThreadCount, 0x25),
          QV_F(ProcessorDetailRecord, ProcessorCharacteristics, 0x26),
          QV_F(ProcessorDetailRecord, ProcessorFamily2, 0x28), QV_F(ProcessorDetailRecord, CoreCount2, 0x2A),
          QV_F(ProcessorDetailRecord, CoreEnabled2, 0x2C), QV_F(ProcessorDetailRecord, ThreadCount2, 0x2E),
          QV_F(ProcessorDetailRecord, ThreadEnabled, 0x30), QV_S(ProcessorDetailRecord, SocketType, 0x32)}},
        {VEXO_QUERY_MEMORY_ARRAY, 16, sizeof(MemoryArrayRecord),
         {QV_F(MemoryArrayRecord, Location, 0x04), QV_F(MemoryArrayRecord, Use, 0x05),
          QV_F(MemoryArrayRecord, MemoryErrorCorrection, 0x06), QV_F(MemoryArrayRecord, MaximumCapacity, 0x07),
          QV_F(MemoryArrayRecord, MemoryErrorInformationHandle, 0x0B),
          QV_F(MemoryArrayRecord, NumberOfMemoryDevices, 0x0D),
          QV_F(MemoryArrayRecord, ExtendedMaximumCapacity, 0x0F)}},
        {VEXO_QUERY_MEMORY_DEVICE, 17, sizeof(MemoryDeviceRecord),
         {QV_F(MemoryDeviceRecord, PhysicalMemoryArrayHandle, 0x04),
          QV_F(MemoryDeviceRecord, MemoryErrorInformationHandle, 0x06), QV_F(MemoryDeviceRecord, TotalWidth, 0x08),
          QV_F(MemoryDeviceRecord, DataWidth, 0x0A), QV_F(MemoryDeviceRecord, Size, 0x0C),
          QV_F(MemoryDeviceRecord, FormFactor, 0x0E), QV_F(MemoryDeviceRecord, DeviceSet, 0x0F),
          QV_S(MemoryDeviceRecord, DeviceLocator, 0x10), QV_S(MemoryDeviceRecord, BankLocator, 0x11),
          QV_F(MemoryDeviceRecord, MemoryType, 0x12), QV_F(MemoryDeviceRecord, TypeDetail, 0x13),
          QV_F(MemoryDeviceRecord, Speed, 0x15), QV_S(MemoryDeviceRecord, Manufacturer, 0x17),
          QV_S(MemoryDeviceRecord, SerialNumber, 0x18), QV_S(MemoryDeviceRecord, AssetTag, 0x19),
          QV_S(MemoryDeviceRecord, PartNumber, 0x1A), QV_F(MemoryDeviceRecord, Attributes, 0x1B),
          QV_F(MemoryDeviceRecord, ExtendedSize, 0x1C), QV_F(MemoryDeviceRecord, ConfiguredMemorySpeed, 0x20),
          QV_F(MemoryDeviceRecord, MinimumVoltage, 0x22), QV_F(MemoryDeviceRecord, MaximumVoltage, 0x24),
          QV_F(MemoryDeviceRecord, ConfiguredVoltage, 0x26), QV_F(MemoryDeviceRecord, MemoryTechnology, 0x28),
          QV_F(MemoryDeviceRecord, MemoryOperatingModeCapability, 0x29),
          QV_S(MemoryDeviceRecord, FirmwareVersion, 0x2B), QV_F(MemoryDeviceRecord, ModuleManufacturerId, 0x2C),
          QV_F(MemoryDeviceRecord, ModuleProductId, 0x2E),
          QV_F(MemoryDeviceRecord, MemorySubsystemControllerManufacturerId, 0x30),
          QV_F(MemoryDeviceRecord, MemorySubsystemControllerProductId, 0x32),
          QV_F(MemoryDeviceRecord, NonVolatileSize, 0x34), QV_F(MemoryDeviceRecord, VolatileSize, 0x3C),
          QV_F(MemoryDeviceRecord, CacheSize, 0x44), QV_F(MemoryDeviceRecord, LogicalSize, 0x4C),
          QV_F(MemoryDeviceRecord, ExtendedSpeed, 0x54),
          QV_F(MemoryDeviceRecord, ExtendedConfiguredMemorySpeed, 0x58),
          QV_F(MemoryDeviceRecord, Pmic0ManufacturerId, 0x5C), QV_F(MemoryDeviceRecord, Pmic0RevisionNumber, 0x5E),
          QV_F(MemoryDeviceRecord, RcdManufacturerId, 0x60), QV_F(MemoryDeviceRecord, RcdRevisionNumber, 0x62)}},
        {VEXO_QUERY_MEMORY_MAPPED_ADDRESS, 19, sizeof(MemoryMappedAddressRecord),
         {QV_F(MemoryMappedAddressRecord, StartingAddress, 0x04), QV_F(MemoryMappedAddressRecord, EndingAddress, 0x08),
          QV_F(MemoryMappedAddressRecord, MemoryArrayHandle, 0x0C),
          QV_F(MemoryMappedAddressRecord, PartitionWidth, 0x0E),
          QV_F(MemoryMappedAddressRecord, ExtendedStartingAddress, 0x0F),
          QV_F(MemoryMappedAddressRecord, ExtendedEndingAddress, 0x17)}},
    };
    return kExpected;
}

#undef QV_F
#undef QV_S

// The expectations of a registered record; a record without any fails the
// test that asks (EveryRegisteredRecordHasExpectations says which).
const Expected *ExpectedOf(const RecordSpec &record) {
    for (const Expected &e : ExpectedRecords()) {
        if (e.code == record.code) return &e;
    }
    ADD_FAILURE() << record.record_name << " (code 0x" << std::hex << record.code
                  << ") has no expectations in ExpectedRecords()";
    return nullptr;
}

// Every typed record has expectations of the same type and size that
// cover every record byte between the header and the link once, and no
// expectation is left over from a record that is gone.
TEST(DetailRecordExpectations, EveryRegisteredRecordHasExpectations) {
    for (const RecordSpec &record : kDetailRecords) {
        SCOPED_TRACE(record.record_name);
        const Expected *e = ExpectedOf(record);
        if (!e) continue;
        EXPECT_EQ(e->type, record.type);
        EXPECT_EQ(record.code, 0x100u + e->type) << "a typed record's code is 0x100 + its type";
        EXPECT_EQ(e->record_size, record.size);
        size_t next = 4;
        for (const Field &f : e->fields) {
            EXPECT_EQ(f.record_offset, next) << f.name;
            next = f.record_offset + f.width;
        }
        EXPECT_EQ(next, record.size - sizeof(void *)) << "the expectations stop before the link, an address";
    }
    for (const Expected &e : ExpectedRecords()) {
        bool registered = false;
        for (const RecordSpec &record : kDetailRecords) registered = registered || record.code == e.code;
        EXPECT_TRUE(registered) << "expectations of code 0x" << std::hex << e.code << ", which kDetailRecords lacks";
    }
}

// The records a code delivers, its head through the query, then the links.
template <typename R>
std::vector<const R *> Records(uint32_t code) {
    std::vector<const R *> out;
    R head;
    uint32_t count = 0;
    if (VEXOIoControl(code, nullptr, 0, &head, sizeof head, &count) != 1) return out;
    EXPECT_EQ(count, sizeof head);
    const uint8_t *first = g_decode.heads[ListOfCode(code)];
    EXPECT_EQ(std::memcmp(&head, first, sizeof head), 0);
    for (const R *r = reinterpret_cast<const R *>(first); r; r = r->Link) out.push_back(r);
    return out;
}

std::string Text(const char *s) { return s ? "\"" + std::string(s) + "\"" : "none"; }

// One typed record against dmidecode's structure.
void CheckDetail(const Expected &e, const uint8_t *rec, const DmiStructure &d) {
    ASSERT_EQ(std::memcmp(rec, d.data.data(), 4), 0);
    for (const Field &f : e.fields) {
        SCOPED_TRACE(f.name);
        // A string number is one structure byte; any other field as wide
        // as in the record.
        const bool inside = f.src + (f.string ? 1 : f.width) <= d.length;
        if (f.string) {
            const uint8_t n = inside ? d.data[f.src] : 0;
            const char *got = nullptr;
            std::memcpy(&got, rec + f.record_offset, sizeof got);
            const char *want = n != 0 && n <= d.strings.size() ? d.strings[n - 1u].c_str() : nullptr;
            EXPECT_EQ(Text(got), Text(want)) << "string " << int{n};
        } else {
            const std::vector<uint8_t> got(rec + f.record_offset, rec + f.record_offset + f.width);
            const uint8_t *at = d.data.data() + f.src;
            const std::vector<uint8_t> want = inside ? std::vector<uint8_t>(at, at + f.width)
                                                     : std::vector<uint8_t>(f.width, 0);
            EXPECT_EQ(got, want);
        }
    }
}

void CheckStructure(const StructureRecord &r, const DmiStructure &d) {
    EXPECT_EQ(r.Type, d.type);
    EXPECT_EQ(r.Handle, d.handle);
    ASSERT_NE(r.Formatted, nullptr);
    if (d.type == 34 && d.length == 0x10 && d.data.size() == 0x0B) {
        // dmidecode's rewrite of a short type 34: it shows 11 bytes and reads
        // the strings from 0x0B; the record keeps the Length, so its strings
        // start at 0x10 and dmidecode's first one begins with bytes 0x0B to 0x0F.
        EXPECT_EQ(r.Length, 0x10);
        EXPECT_EQ(std::vector<uint8_t>(r.Formatted, r.Formatted + 0x0B), d.data);
        const std::string between(reinterpret_cast<const char *>(r.Formatted) + 0x0B, 5);
        ASSERT_EQ(between.find('\0'), std::string::npos);
        ASSERT_EQ(r.StringCount, d.strings.size());
        ASSERT_GE(r.StringCount, 1);
        EXPECT_EQ(d.strings[0], between + r.Strings[0]);
        for (size_t i = 1; i < d.strings.size(); ++i) EXPECT_EQ(Text(r.Strings[i]), Text(d.strings[i].c_str())) << i;
        return;
    }
    EXPECT_EQ(r.Length, d.length);
    EXPECT_EQ(std::vector<uint8_t>(r.Formatted, r.Formatted + r.Length), d.data);
    ASSERT_EQ(r.StringCount, d.strings.size());
    ASSERT_NE(r.Strings, nullptr);
    for (size_t i = 0; i < d.strings.size(); ++i) EXPECT_EQ(Text(r.Strings[i]), Text(d.strings[i].c_str())) << i;
}

class RealTableStructures : public ::testing::TestWithParam<RealFixture> {
protected:
    void SetUp() override { ResetDecodeState(); }
    void TearDown() override { ResetDecodeState(); }
};

TEST_P(RealTableStructures, StructureAndMemoryRecordsAgreeWithDmidecode) {
    const RealFixture &f = GetParam();
    const test::ExtractedTable t = test::TableOf(f);
    ASSERT_TRUE(t.found);
    std::vector<DmiStructure> dmi;
#if defined(_WIN32)
    if (f.source != test::FixtureSource::kFlatImage) GTEST_SKIP() << "runs dmidecode: native build only";
    dmi = test::StoredDmidecode(f);
#else
    const std::string dmidecode = test::FindDmidecode();
    ASSERT_FALSE(dmidecode.empty()) << "dmidecode is not installed (apt-get install dmidecode)";
    dmi = test::ParseDmidecodeRaw(test::DmidecodeOutput(f, dmidecode, t.bytes));
#endif
    ASSERT_FALSE(dmi.empty());
    ASSERT_TRUE(WalkStructureTable(t.bytes.data(), static_cast<uint32_t>(t.bytes.size())));
    EXPECT_EQ(g_decode.visited, dmi.size());

    const uint8_t *begin = t.bytes.data();
    const uint8_t *end = begin + t.bytes.size();
    for (unsigned type = 0; type < 256; ++type) {
        SCOPED_TRACE("type " + std::to_string(type));
        std::vector<const DmiStructure *> theirs;
        for (const DmiStructure &d : dmi) {
            if (d.type == type) theirs.push_back(&d);
        }
        const auto ours = Records<StructureRecord>(VEXO_QUERY_STRUCTURE(type));
        ASSERT_EQ(ours.size(), theirs.size());
        for (size_t i = 0; i < ours.size(); ++i) {
            SCOPED_TRACE("handle " + std::to_string(theirs[i]->handle));
            // The formatted area lies in the library's copy of the table.
            ASSERT_TRUE(ours[i]->Formatted >= begin && ours[i]->Formatted + ours[i]->Length <= end);
            CheckStructure(*ours[i], *theirs[i]);
        }
    }
    for (const RecordSpec &record : kDetailRecords) {
        SCOPED_TRACE(record.record_name);
        const Expected *e = ExpectedOf(record);
        if (!e) continue;
        std::vector<const uint8_t *> ours;
        const int list = ListOfCode(record.code);
        ASSERT_GE(list, 0);
        for (const uint8_t *r = g_decode.heads[list]; r; r = ListLink(static_cast<unsigned>(list), r))
            ours.push_back(r);
        std::vector<const DmiStructure *> theirs;
        for (const DmiStructure &d : dmi) {
            if (d.type == e->type) theirs.push_back(&d);
        }
        ASSERT_EQ(ours.size(), theirs.size());
        for (size_t i = 0; i < ours.size(); ++i) CheckDetail(*e, ours[i], *theirs[i]);
    }
}

// Made structures, one of each typed record's type at every Length from
// the header to the one its last field just fits: each byte of the
// formatted area differs from its neighbours, and each string field names
// a string of its own, so a field taken from a wrong offset or at a wrong
// width shows even where real tables hold zeros.
TEST(MadeStructures, EveryFieldOfEachTypedRecordAtEveryLength) {
    for (const RecordSpec &record : kDetailRecords) {
        const Expected *e = ExpectedOf(record);
        if (!e) continue;
        const uint8_t type = e->type;
        unsigned full = 4;
        for (const Field &f : e->fields) full = std::max(full, f.src + (f.string ? 1u : unsigned(f.width)));
        for (unsigned length = 4; length <= full; ++length) {
            SCOPED_TRACE("type " + std::to_string(type) + ", Length " + std::to_string(length));
            DmiStructure d;
            d.type = type;
            d.handle = 0x4321;
            d.length = length;
            d.data = {type, static_cast<uint8_t>(length), 0x21, 0x43};
            for (unsigned off = 4; off < length; ++off) d.data.push_back(static_cast<uint8_t>(off * 7 + 0x21));
            for (const Field &f : e->fields) {
                if (!f.string) continue;
                d.strings.push_back(std::string("string at ") + std::to_string(f.src));
                if (f.src < length) d.data[f.src] = static_cast<uint8_t>(d.strings.size());
            }
            test::TableBuilder t;
            t.Add(type, d.handle, std::vector<uint8_t>(d.data.begin() + 4, d.data.end()), d.strings);
            ResetDecodeState();
            ASSERT_TRUE(WalkStructureTable(t.Bytes().data(), static_cast<uint32_t>(t.Bytes().size())));
            const uint8_t *rec = g_decode.heads[ListOfCode(record.code)];
            ASSERT_NE(rec, nullptr);
            CheckDetail(*e, rec, d);
            ResetDecodeState();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, RealTableStructures, ::testing::ValuesIn(test::RealFixtures()),
                         [](const ::testing::TestParamInfo<RealFixture> &p) { return std::string(p.param.name); });

// The machine whose memory only types 16, 17 and 19 describe: codes 7 and 8
// find nothing, code 0x111 its two modules of 8 and 16 GiB.
TEST(RealTableMemory, ThinkPadT480HasTwoModulesOnlyInType17) {
    ResetDecodeState();
    const std::vector<uint8_t> table =
        test::TableFromDump(test::ReadFixture("public/u-root/Lenovo-ThinkPad-T480.bin")).bytes;
    ASSERT_TRUE(WalkStructureTable(table.data(), static_cast<uint32_t>(table.size())));
    EXPECT_EQ(ListHead(5), nullptr);
    EXPECT_EQ(ListHead(6), nullptr);
    std::vector<uint32_t> sizes;
    for (const MemoryDeviceRecord *d : Records<MemoryDeviceRecord>(VEXO_QUERY_MEMORY_DEVICE)) {
        if (d->Size != 0) sizes.push_back(d->Size);   // MiB: bit 15 clear
    }
    EXPECT_EQ(sizes, (std::vector<uint32_t>{8192, 16384}));
    ResetDecodeState();
}

}  // namespace
}  // namespace quorvix
