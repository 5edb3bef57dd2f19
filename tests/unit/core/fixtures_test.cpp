// Real tables: the records decoded from the structure tables of real machines
// and real firmware, checked field by field against what dmidecode -u prints
// for the same file (the raw bytes of each formatted area and each string).
//
// dmidecode is the reference for the bytes; where our records differ from it
// by design, the difference is listed below, keyed by fixture, handle and
// field, with the value the record holds and the reason read off the raw
// bytes.  Any other difference, and any listed one that does not occur, fails.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "decode/decode.h"
#include "quorvix.h"
#include "support/dmidecode_output.h"
#include "support/fixture_tables.h"
#include "support/fixtures.h"
#include "support/real_fixtures.h"


namespace quorvix {
namespace {

using test::DmiStructure;
using test::ExtractedTable;

using test::FixtureSource;
using test::PathOf;
using test::RealFixture;
using test::TableOf;

// ---- what each record holds, per the SMBIOS standard's offsets ------------

enum class Kind {
    kBytes,          // record bytes equal the structure's bytes at src
    kString,         // string number at src, resolved to a reference
    kBiosExtension,  // address of structure offset 0x12 when Length > 0x12
    kHandles,        // (Length - 15) / 2 words from 0x0F
    kStringArray,    // Count (at 0x04) references, strings 1 to Count
};

// One checked field of a typed record, past the 4 header bytes that Comparison::Record compares
// itself. The kind decides how Comparison::Field reads the two sides, and name is also the key by
// which kDifferences refers to the field.
struct FieldSpec {
    const char *name;
    Kind kind;
    size_t record_offset;
    uint8_t src;   // structure offset
    size_t size;   // record bytes, for kBytes
};

// The field name is the member's own spelling, so renaming a record member also means renaming it
// in kDifferences. The width is the member's size in the record, and the same number of bytes is
// compared in the structure.
#define QV_BYTES(T, m, src) FieldSpec{#m, Kind::kBytes, offsetof(T, m), src, sizeof(T::m)}
#define QV_STRING(T, m, src) FieldSpec{#m, Kind::kString, offsetof(T, m), src, sizeof(T::m)}
#define QV_SPECIAL(T, m, kind, src) FieldSpec{#m, kind, offsetof(T, m), src, sizeof(T::m)}

// The position in the array is the structure type, so rows can't be reordered or left out. The
// last two rows, types 14 and 15, are empty: for them the header and the number of records are
// checked and nothing else.
const std::vector<FieldSpec> &FieldsOf(unsigned type) {
    static const std::vector<FieldSpec> kFields[kTypesWithTypeRecord] = {
        {QV_STRING(BiosRecord, Vendor, 0x04), QV_STRING(BiosRecord, BiosVersion, 0x05),
         QV_BYTES(BiosRecord, BiosStartingAddressSegment, 0x06), QV_STRING(BiosRecord, BiosReleaseDate, 0x08),
         QV_BYTES(BiosRecord, BiosRomSize, 0x09), QV_BYTES(BiosRecord, BiosCharacteristics, 0x0A),
         QV_SPECIAL(BiosRecord, CharacteristicsExtension, Kind::kBiosExtension, 0x12)},
        {QV_STRING(SystemRecord, Manufacturer, 0x04), QV_STRING(SystemRecord, ProductName, 0x05),
         QV_STRING(SystemRecord, Version, 0x06), QV_STRING(SystemRecord, SerialNumber, 0x07)},
        {QV_STRING(BaseboardRecord, Manufacturer, 0x04), QV_STRING(BaseboardRecord, Product, 0x05),
         QV_STRING(BaseboardRecord, Version, 0x06), QV_STRING(BaseboardRecord, SerialNumber, 0x07)},
        {QV_STRING(ChassisRecord, Manufacturer, 0x04), QV_BYTES(ChassisRecord, ChassisType, 0x05),
         QV_STRING(ChassisRecord, Version, 0x06), QV_STRING(ChassisRecord, SerialNumber, 0x07),
         QV_STRING(ChassisRecord, AssetTagNumber, 0x08)},
        {QV_STRING(ProcessorRecord, SocketDesignation, 0x04), QV_BYTES(ProcessorRecord, ProcessorType, 0x05),
         QV_BYTES(ProcessorRecord, ProcessorFamily, 0x06),
         QV_STRING(ProcessorRecord, ProcessorManufacturer, 0x07), QV_BYTES(ProcessorRecord, ProcessorId, 0x08),
         QV_STRING(ProcessorRecord, ProcessorVersion, 0x10), QV_BYTES(ProcessorRecord, Voltage, 0x11),
         QV_BYTES(ProcessorRecord, ExternalClock, 0x12), QV_BYTES(ProcessorRecord, MaxSpeed, 0x14),
         QV_BYTES(ProcessorRecord, CurrentSpeed, 0x16), QV_BYTES(ProcessorRecord, Status, 0x18),
         QV_BYTES(ProcessorRecord, ProcessorUpgrade, 0x19)},
        {QV_BYTES(MemoryControllerRecord, ErrorDetectingMethod, 0x04),
         QV_BYTES(MemoryControllerRecord, ErrorCorrectingCapability, 0x05),
         QV_BYTES(MemoryControllerRecord, SupportedInterleave, 0x06),
         QV_BYTES(MemoryControllerRecord, CurrentInterleave, 0x07),
         QV_BYTES(MemoryControllerRecord, MaximumMemoryModuleSize, 0x08),
         QV_BYTES(MemoryControllerRecord, SupportedSpeeds, 0x09),
         QV_BYTES(MemoryControllerRecord, SupportedMemoryTypes, 0x0B),
         QV_BYTES(MemoryControllerRecord, MemoryModuleVoltage, 0x0D),
         QV_BYTES(MemoryControllerRecord, NumberOfAssociatedMemorySlots, 0x0E),
         QV_SPECIAL(MemoryControllerRecord, MemoryModuleConfigurationHandles, Kind::kHandles, 0x0F)},
        {QV_STRING(MemoryModuleRecord, SocketDesignation, 0x04), QV_BYTES(MemoryModuleRecord, BankConnections, 0x05),
         QV_BYTES(MemoryModuleRecord, CurrentSpeed, 0x06), QV_BYTES(MemoryModuleRecord, CurrentMemoryType, 0x07),
         QV_BYTES(MemoryModuleRecord, InstalledSize, 0x09), QV_BYTES(MemoryModuleRecord, EnabledSize, 0x0A),
         QV_BYTES(MemoryModuleRecord, ErrorStatus, 0x0B)},
        {QV_STRING(CacheRecord, SocketDesignation, 0x04), QV_BYTES(CacheRecord, CacheConfiguration, 0x05),
         QV_BYTES(CacheRecord, MaximumCacheSize, 0x07), QV_BYTES(CacheRecord, InstalledSize, 0x09),
         QV_BYTES(CacheRecord, SupportedSramType, 0x0B), QV_BYTES(CacheRecord, CurrentSramType, 0x0D)},
        {QV_STRING(PortConnectorRecord, InternalReferenceDesignator, 0x04),
         QV_BYTES(PortConnectorRecord, InternalConnectorType, 0x05),
         QV_STRING(PortConnectorRecord, ExternalReferenceDesignator, 0x06),
         QV_BYTES(PortConnectorRecord, ExternalConnectorType, 0x07), QV_BYTES(PortConnectorRecord, PortType, 0x08)},
        {QV_STRING(SystemSlotRecord, SlotDesignation, 0x04), QV_BYTES(SystemSlotRecord, SlotType, 0x05),
         QV_BYTES(SystemSlotRecord, SlotDataBusWidth, 0x06), QV_BYTES(SystemSlotRecord, CurrentUsage, 0x07),
         QV_BYTES(SystemSlotRecord, SlotLength, 0x08), QV_BYTES(SystemSlotRecord, SlotId, 0x09),
         QV_BYTES(SystemSlotRecord, SlotCharacteristics1, 0x0B)},
        {QV_BYTES(OnboardDevicesRecord, DeviceType1, 0x04), QV_STRING(OnboardDevicesRecord, DescriptionString1, 0x05),
         QV_BYTES(OnboardDevicesRecord, DeviceType2, 0x06), QV_STRING(OnboardDevicesRecord, DescriptionString2, 0x07)},
        {QV_BYTES(OemStringsRecord, Count, 0x04), QV_SPECIAL(OemStringsRecord, Strings, Kind::kStringArray, 0x04)},
        {QV_BYTES(ConfigOptionsRecord, Count, 0x04),
         QV_SPECIAL(ConfigOptionsRecord, Strings, Kind::kStringArray, 0x04)},
        {QV_BYTES(BiosLanguageRecord, InstallableLanguages, 0x04),
         QV_STRING(BiosLanguageRecord, CurrentLanguage, 0x15)},
        {},
        {},
    };
    // There is no range check: type must be below kTypesWithTypeRecord, which the loop in
    // RecordsAgreeWithDmidecode guarantees.
    return kFields[type];
}

#undef QV_BYTES
#undef QV_STRING
#undef QV_SPECIAL

// ---- the listed differences -------------------------------------------------

// A field where the record and dmidecode disagree by design.  value is what
// the record holds, written as Describe* below writes it.
struct Difference {
    // Has to equal the fixture's name exactly, since the test picks the rows of a fixture by
    // comparing the two.
    const char *fixture;
    uint16_t handle;
    // The member name, or for one entry of a string array the name with its index, such as
    // Strings[0].
    const char *field;
    const char *value;
    // For the reader alone; no check looks at it.
    const char *reason;
};

// Type 10 of Length 6 describes one device; the second device's fields
// (offsets 6 and 7) are the first two bytes of the string-set.
#define QV_ONE_DEVICE "Length 6: one device; offsets 6 and 7 are string-set bytes, "

// Matched as whole text, so a value must be spelled just as Hex or StringNumber produces it. The
// Lenovo_ThinkPad_W510 device has Length 6: offset 6 holds 0x49 and gives "bytes 49", offset 7
// holds 0x42 = 66 and gives "string 66 -> none".
const std::vector<Difference> kDifferences = {
    {"seabios_pc_full", 0x7001, "SocketDesignation", "string 2 -> none",
     "string number 2, one string (\"L2 Cache\"); dmidecode: <BAD INDEX>. Slot 2 was never written: "
     "the structures before it (type 5 0x5000 collects no strings; 0x6000, 0x6001, 0x7000 have one "
     "string each) leave it 0 from the start of the walk"},
    {"seabios_pc_full", 0xA001, "DeviceType2", "bytes 00",
     QV_ONE_DEVICE "and the string-set is empty: bytes 00 00"},
    {"seabios_pc_full", 0xA001, "DescriptionString2", "string 0 -> none",
     QV_ONE_DEVICE "and the string-set is empty: string number 00, no string"},
    {"Lenovo_ThinkPad_W510", 0x0028, "DeviceType2", "bytes 49",
     QV_ONE_DEVICE "\"IBM Embedded Security hardware\": 'I' = 0x49"},
    {"Lenovo_ThinkPad_W510", 0x0028, "DescriptionString2", "string 66 -> none",
     QV_ONE_DEVICE "'B' = string number 66; no structure has 66 strings, so slot 66 holds 0"},
    {"jcreekmore_dmidecode", 0x002B, "DeviceType2", "bytes 49",
     QV_ONE_DEVICE "\"IBM Embedded Security hardware\": 'I' = 0x49"},
    {"jcreekmore_dmidecode", 0x002B, "DescriptionString2", "string 66 -> none",
     QV_ONE_DEVICE "'B' = string number 66; no structure has 66 strings, so slot 66 holds 0"},
    {"jcreekmore_dmi_v3", 0x0037, "DeviceType2", "bytes 22",
     QV_ONE_DEVICE "the string '\"Intel HD Graphics\"' begins with '\"' = 0x22"},
    {"jcreekmore_dmi_v3", 0x0037, "DescriptionString2", "string 73 -> none",
     QV_ONE_DEVICE "'I' = string number 73; no structure has 73 strings, so slot 73 holds 0"},
    {"jcreekmore_dmi_v3", 0x0038, "DeviceType2", "bytes 22",
     QV_ONE_DEVICE "the string '\"Intel LOM\"' begins with '\"' = 0x22"},
    {"jcreekmore_dmi_v3", 0x0038, "DescriptionString2", "string 73 -> none",
     QV_ONE_DEVICE "'I' = string number 73; no structure has 73 strings, so slot 73 holds 0"},
    {"jcreekmore_dmi_v3", 0x0039, "DeviceType2", "bytes 22",
     QV_ONE_DEVICE "the string '\"Intel HD Audio\"' begins with '\"' = 0x22"},
    {"jcreekmore_dmi_v3", 0x0039, "DescriptionString2", "string 73 -> none",
     QV_ONE_DEVICE "'I' = string number 73; no structure has 73 strings, so slot 73 holds 0"},
    {"jeffgerlap_3_2_0", 0x000F, "AssetTagNumber", "string 3 -> \"124I:00044T:000M:0400000B:07\"",
     "string number 3, two strings; dmidecode: <BAD INDEX>. Slot 3 still holds the third string of "
     "the type 1 structure 0x000E just before it (its Version, six strings)"},
};

#undef QV_ONE_DEVICE

// ---- comparing one table ----------------------------------------------------

std::string Hex(const uint8_t *p, size_t n) {
    // Both sides of a comparison go through this text, so a failure prints readable bytes. With n
    // = 0 the result is just "bytes", which makes two empty ranges equal.
    std::string s = "bytes";
    // Exactly one cell: a space, two digits and the NUL.
    char cell[4];
    for (size_t i = 0; i < n; ++i) {
        std::snprintf(cell, sizeof cell, " %02X", p[i]);
        s += cell;
    }
    return s;
}

// The quotes keep the cases apart: a null reference gives none, an empty string gives a pair of
// quotes, and a string that reads none gives the word in quotes.
std::string Quoted(const char *p) { return p ? "\"" + std::string(p) + "\"" : "none"; }

// Compares the records of one fixture with dmidecode's structures. Plain mismatches fail at once,
// while fields that dmidecode can't confirm, because they lie past Length or name a string that
// isn't there, are collected as text for the test to hold against kDifferences at the end.
class Comparison {
public:
    // Keeps the name pointer and a reference to the table, so both must outlive the object. The
    // table must also be the very buffer that was walked, because InTable compares addresses.
    Comparison(const char *fixture, const std::vector<uint8_t> &table) : fixture_(fixture), table_(table) {}

    // Checks one record against dmidecode's structure of the same place.
    // offset: where the structure starts in the table.
    void Record(const uint8_t *rec, const DmiStructure &d, uint32_t offset) {
        SCOPED_TRACE(Where(d.handle, "header"));
        // Must be set before the fields are checked, since RawByteAfter counts from it.
        offset_ = offset;
        // Field checks offsets against d.length and then indexes d.data, so the two have to agree.
        // A failed ASSERT leaves this function alone; the test goes on with the next record.
        ASSERT_EQ(d.data.size(), d.length);
        ASSERT_GE(d.length, 4u);
        EXPECT_EQ(0, std::memcmp(rec, d.data.data(), 4)) << Hex(rec, 4) << " vs " << Hex(d.data.data(), 4);
        for (const FieldSpec &f : FieldsOf(d.type)) Field(rec, d, f);
    }

    const std::vector<std::string> &deviations() const { return deviations_; }

    // Builds the key shared by failure messages, deviations and listed differences, such as
    // "seabios_pc_full 0x7001 SocketDesignation". The handle always has four digits, so the same
    // structure gives the same key on both sides.
    std::string Where(uint16_t handle, const std::string &field) const {
        char h[8];
        std::snprintf(h, sizeof h, "0x%04X", handle);
        return std::string(fixture_) + " " + h + " " + field;
    }

private:
    void Deviation(uint16_t handle, const std::string &field, const std::string &value) {
        deviations_.push_back(Where(handle, field) + " = " + value);
    }

    bool InTable(const void *p, size_t n) const {
        const auto *b = static_cast<const uint8_t *>(p);
        // The start is checked first, so the subtraction can't go negative, and n is compared with
        // the room left instead of adding it to the pointer. In a table of 100 bytes, 3 bytes at
        // offset 98 fail because 3 > 2.
        return b >= table_.data() && b <= table_.data() + table_.size() &&
               n <= static_cast<size_t>(table_.data() + table_.size() - b);
    }

    // A string reference: inside the table, its NUL too.
    bool ValidString(const char *s) const {
        // Makes sure at least one byte is left before the search, which is then limited to the
        // rest of the table: a string without a NUL is reported instead of being read past the
        // end.
        if (!InTable(s, 1)) return false;
        const size_t room = static_cast<size_t>(table_.data() + table_.size() - reinterpret_cast<const uint8_t *>(s));
        return std::memchr(s, 0, room) != nullptr;
    }

    // String number n of structure d resolved to ref: dmidecode's string n,
    // none for 0, or (n past the strings present) a listed deviation.
    void StringNumber(const DmiStructure &d, const std::string &field, uint8_t n, const char *ref, bool beyond) {
        // Has to come before Quoted, which reads up to the NUL. A null reference passes, because
        // none is a legitimate outcome that the cases below judge.
        if (ref && !ValidString(ref)) {
            ADD_FAILURE() << Where(d.handle, field) << ": string reference outside the table";
            return;
        }
        const std::string value = "string " + std::to_string(n) + " -> " + Quoted(ref);
        // The number was taken from string-set bytes, so dmidecode has nothing to compare it with.
        // It is recorded even when it is 0, as in the listed "string 0 -> none" of seabios_pc_full
        // 0xA001.
        if (beyond) return Deviation(d.handle, field, value);
        if (n == 0) {
            EXPECT_EQ(ref, nullptr) << Where(d.handle, field);
        } else if (n <= d.strings.size()) {
            // String numbers start at 1, so string n is element n - 1; 0 was handled above and
            // can't wrap the index.
            EXPECT_EQ(Quoted(ref), Quoted(d.strings[n - 1u].c_str())) << Where(d.handle, field);
        } else {
            Deviation(d.handle, field, value);  // dmidecode: <BAD INDEX>
        }
    }

    void Field(const uint8_t *rec, const DmiStructure &d, const FieldSpec &f) {
        const uint8_t *at = rec + f.record_offset;
        // Read for each kind but used just by those whose field holds an address; kBytes ignores
        // it.
        const auto *ref = PointerFrom<const char>(GetAddress(at));
        switch (f.kind) {
            case Kind::kBytes:
                // A field counts as past the end as soon as its last byte is, since d.data stops
                // at Length. With Length 6, DeviceType2 at offset 6 has 6 + 1 > 6 and becomes a
                // deviation, holding whatever bytes the record took.
                if (f.src + f.size > d.length) {
                    Deviation(d.handle, f.name, Hex(at, f.size));
                } else {
                    EXPECT_EQ(Hex(at, f.size), Hex(d.data.data() + f.src, f.size)) << Where(d.handle, f.name);
                }
                break;
            case Kind::kString: {
                // A string number is one byte in the structure, whatever the width of the record's
                // pointer, so the offset alone decides: with Length 6, offset 7 is beyond.
                const bool beyond = f.src >= d.length;
                const uint8_t n = beyond ? 0 : d.data[f.src];
                // Beyond Length the number itself comes from the string-set;
                // what it resolved to is the listed value.
                if (beyond) {
                    const uint8_t raw = RawByteAfter(f.src);
                    StringNumber(d, f.name, raw, ref, true);
                } else {
                    StringNumber(d, f.name, n, ref, false);
                }
                break;
            }
            case Kind::kBiosExtension:
                // The record points at the extension bytes instead of copying them, so their
                // number follows from Length: 0x18 leaves 6 bytes to compare. With Length 0x12 or
                // less there are none, and the field must be null.
                if (d.length > 0x12) {
                    // Stops here if the range leaves the table, before Hex reads through the
                    // pointer.
                    ASSERT_TRUE(InTable(ref, d.length - 0x12u)) << Where(d.handle, f.name);
                    EXPECT_EQ(Hex(reinterpret_cast<const uint8_t *>(ref), d.length - 0x12u),
                              Hex(d.data.data() + 0x12, d.length - 0x12u))
                        << Where(d.handle, f.name);
                } else {
                    EXPECT_EQ(ref, nullptr) << Where(d.handle, f.name);
                }
                break;
            case Kind::kHandles: {
                // The array is expected even when the structure has no handles; then n is 0 and
                // the two empty ranges below are equal.
                ASSERT_NE(ref, nullptr) << Where(d.handle, f.name);
                // The test for 15 keeps the unsigned subtraction from wrapping on a shorter
                // structure. Length 19 gives two handles, 4 bytes; an odd byte left over, as with
                // Length 18, is dropped and gives one.
                const size_t n = d.length < 15 ? 0 : (d.length - 15u) / 2u;
                EXPECT_EQ(Hex(reinterpret_cast<const uint8_t *>(ref), 2 * n), Hex(d.data.data() + 0x0F, 2 * n))
                    << Where(d.handle, f.name);
                break;
            }
            case Kind::kStringArray: {
                ASSERT_NE(ref, nullptr) << Where(d.handle, f.name);
                const uint8_t count = d.data[0x04];
                const auto *array = reinterpret_cast<const uint8_t *>(ref);
                // Entry i belongs to string i + 1, so with a Count of 2 entries 0 and 1 are held
                // against strings 1 and 2. Count is a byte, so i + 1 is at most 255 and survives
                // the cast.
                for (unsigned i = 0; i < count; ++i) {
                    const auto *entry = PointerFrom<const char>(GetAddress(array + sizeof(const char *) * i));
                    // The index becomes part of the field name, so a listed difference can name a
                    // single entry. An entry past the strings present goes to the deviations like
                    // any other string number.
                    StringNumber(d, std::string(f.name) + "[" + std::to_string(i) + "]",
                                 static_cast<uint8_t>(i + 1), entry, false);
                }
                break;
            }
        }
    }

    // Byte at structure offset off >= Length, which dmidecode does not show
    // as a field: read from the table (0 past its end).
    uint8_t RawByteAfter(unsigned off) const {
        // Widened before the addition, so the sum is not formed in 32 bits.
        const size_t i = size_t{offset_} + off;
        return i < table_.size() ? table_[i] : 0;
    }

    const char *fixture_;
    const std::vector<uint8_t> &table_;
    // Start of the structure being compared, replaced by each call of Record.
    uint32_t offset_ = 0;
    // Grows over all records of the fixture, in the order they are compared.
    std::vector<std::string> deviations_;
};

// Follows the links from the list head, so the result has the list's order, and a type without
// records gives an empty vector. The pointers are to the library's own records, not to copies, and
// are meant for use before the next ResetDecodeState.
std::vector<const uint8_t *> RecordsOf(unsigned type) {
    std::vector<const uint8_t *> out;
    for (const uint8_t *r = ListHead(type); r; r = RecordLink(type, r)) out.push_back(r);
    return out;
}

class RealTables : public ::testing::TestWithParam<RealFixture> {
protected:
    // The decoder's lists are shared by all tests of the program, so they are emptied on both
    // sides: SetUp removes what an earlier test left, and TearDown runs even when an ASSERT ends
    // the test early.
    void SetUp() override { ResetDecodeState(); }
    void TearDown() override { ResetDecodeState(); }
};

TEST_P(RealTables, RecordsAgreeWithDmidecode) {
    const RealFixture &f = GetParam();
    const ExtractedTable t = TableOf(f);
    ASSERT_TRUE(t.found) << f.name << ": no entry point";

    std::vector<DmiStructure> dmi;
#if defined(_WIN32)
    // dmidecode does not run here; the firmware images carry its output.
    if (f.source != FixtureSource::kFlatImage) GTEST_SKIP() << "runs dmidecode, a Linux program: native build only";
    dmi = test::StoredDmidecode(f);
#else
    const std::string dmidecode = test::FindDmidecode();
    ASSERT_FALSE(dmidecode.empty()) << "dmidecode is not installed (apt-get install dmidecode)";
    dmi = test::ParseDmidecodeRaw(test::DmidecodeOutput(f, dmidecode, t.bytes));
    // The stored output that the Windows build compares with is what
    // dmidecode says today.
    if (f.source == FixtureSource::kFlatImage) EXPECT_TRUE(test::SameStructures(dmi, test::StoredDmidecode(f)));
#endif
    // Without this, an empty listing on both sides could agree and the test would pass with
    // nothing compared.
    ASSERT_FALSE(dmi.empty());

    // The table we decode is the one dmidecode read: same structures, same order.
    const std::vector<test::RawStructure> raw = test::ListStructures(t.bytes);
    // From here on one index stands for the same structure in raw and dmi: raw supplies the offset
    // in the table, dmi the expected bytes and strings. That pairing fails if either list skips a
    // structure, so size, handles and types are checked before the walk.
    ASSERT_EQ(raw.size(), dmi.size());
    for (size_t i = 0; i < raw.size(); ++i) {
        ASSERT_EQ(raw[i].handle, dmi[i].handle) << "structure " << i;
        ASSERT_EQ(raw[i].type, dmi[i].type) << "structure " << i;
    }

    // Walks the same buffer that cmp receives below; a copy would put the string references
    // outside the range that InTable accepts.
    ASSERT_TRUE(WalkStructureTable(t.bytes.data(), static_cast<uint32_t>(t.bytes.size())));

    Comparison cmp(f.name, t.bytes);
    for (unsigned type = 0; type < kTypesWithTypeRecord; ++type) {
        std::vector<size_t> theirs;  // indexes into dmi and raw
        // Collects positions, not structures, so that both lists can be indexed later. If the
        // types are 0, 1, 4, 4, then type 4 gives {2, 3}, and its two records are compared with
        // structures 2 and 3 in that order.
        for (size_t i = 0; i < dmi.size(); ++i) {
            if (dmi[i].type == type) theirs.push_back(i);
        }
        const std::vector<const uint8_t *> ours = RecordsOf(type);
        // Catches a lost or doubled record, and has to stop the test, because the loop below uses
        // one index for both vectors.
        ASSERT_EQ(ours.size(), theirs.size()) << "records of type " << type;
        for (size_t i = 0; i < ours.size(); ++i) cmp.Record(ours[i], dmi[theirs[i]], raw[theirs[i]].offset);
    }

    // The deviations found are exactly the listed ones for this fixture.
    std::set<std::string> listed;
    for (const Difference &d : kDifferences) {
        // Puts the row together in the same form as Comparison::Deviation, so that the two sets
        // can be compared as text.
        if (std::string(d.fixture) == f.name) listed.insert(cmp.Where(d.handle, d.field) + " = " + d.value);
    }
    // As a set, two deviations with identical text count once, and their order doesn't matter.
    const std::set<std::string> found(cmp.deviations().begin(), cmp.deviations().end());
    // Checks both directions. A new difference needs a row in kDifferences, and a row whose
    // difference has gone away fails until it is removed, so the list can't go stale.
    for (const std::string &d : found) {
        if (!listed.count(d)) ADD_FAILURE() << "unlisted difference from dmidecode: " << d;
    }
    for (const std::string &d : listed) {
        if (!found.count(d)) ADD_FAILURE() << "listed difference did not occur: " << d;
    }
}

// GoogleTest accepts letters, digits and underscores in these names and wants them unique, so
// fixture names have to keep to that.
INSTANTIATE_TEST_SUITE_P(Fixtures, RealTables, ::testing::ValuesIn(test::RealFixtures()),
                         [](const ::testing::TestParamInfo<RealFixture> &p) { return std::string(p.param.name); });

// ---- VMWare.bin: the large table --------------------------------------------

// The string that number n of a raw structure names, read off the table.
std::string RawString(const std::vector<uint8_t> &table, const test::RawStructure &s, uint8_t n) {
    const uint32_t p = s.offset + s.length;
    const char *at = reinterpret_cast<const char *>(&table[p]);
    // Steps over one string and its NUL at a time and stops at the empty string that ends the set.
    // With strings "A" and "BC", n = 2 takes one step and returns "BC", while n = 3 returns an
    // empty string. For n = 0 no step is taken, so the first string comes back.
    for (uint8_t i = 1; i < n && *at; ++i) at += std::strlen(at) + 1;
    return at;
}

// Keeps table order, which the tests below rely on when they pair the i-th structure with the i-th
// record.
std::vector<test::RawStructure> RawOfType(const std::vector<test::RawStructure> &raw, uint8_t type) {
    std::vector<test::RawStructure> out;
    for (const test::RawStructure &s : raw) {
        if (s.type == type) out.push_back(s);
    }
    return out;
}

class VmwareTable : public ::testing::Test {
protected:
    void SetUp() override {
        ResetDecodeState();
        table_ = test::TableFromDump(test::ReadFixture("public/u-root/VMWare.bin")).bytes;
        raw_ = test::ListStructures(table_);
        // Confirms the input before the decoder sees it; a failure here keeps the test body from
        // running.
        ASSERT_EQ(raw_.size(), 620u);
        ASSERT_TRUE(WalkStructureTable(table_.data(), static_cast<uint32_t>(table_.size())));
    }
    void TearDown() override { ResetDecodeState(); }

    // A member, so the bytes stay alive through the test body: the records' strings point into
    // this buffer.
    std::vector<uint8_t> table_;
    std::vector<test::RawStructure> raw_;
};

// 128 processors and 256 caches, each list in table order and ending in a
// null link.
TEST_F(VmwareTable, ProcessorAndCacheListsHoldEveryStructureInOrder) {
    for (uint8_t type : {uint8_t{4}, uint8_t{7}}) {
        const std::vector<test::RawStructure> expected = RawOfType(raw_, type);
        const std::vector<const uint8_t *> records = RecordsOf(type);
        // The fixed counts guard against RecordsOf and the raw listing being short in the same
        // way, which the next comparison alone would not show.
        ASSERT_EQ(records.size(), type == 4 ? 128u : 256u);
        ASSERT_EQ(records.size(), expected.size());
        for (size_t i = 0; i < records.size(); ++i) {
            // The handle sits at offset 2 of the record, after the type and Length bytes.
            ASSERT_EQ(GetU16(records[i] + 2), expected[i].handle) << "type " << int{type} << " record " << i;
        }
    }
}

// Code 6 with a second buffer named in Link: the first processor in the
// output buffer (the caller's Link kept), the second, its own link included,
// in the second buffer; that link leads to the third processor.
TEST_F(VmwareTable, ProcessorQueryDeliversTheFirstTwoAndTheLinkToTheThird) {
    const std::vector<test::RawStructure> cpus = RawOfType(raw_, 4);
    ProcessorRecord first, second;
    // Fills both buffers with a recognisable byte, so a field the query leaves unwritten differs
    // from the library's record.
    std::memset(&first, 0xCC, sizeof first);
    std::memset(&second, 0xCC, sizeof second);
    // Link is an input here: it has to be set after the fill and before the call, as it names the
    // second buffer.
    first.Link = &second;
    uint32_t count = 0;
    ASSERT_EQ(1, VEXOIoControl(VEXO_QUERY_PROCESSOR, nullptr, 0, &first, sizeof first, &count));
    // The count covers the first record alone, though the second buffer is filled as well.
    EXPECT_EQ(count, sizeof(ProcessorRecord));

    EXPECT_EQ(first.Link, &second);
    // Stops before Link, the one field that is meant to differ: the library's record links to its
    // own second record, the output keeps the caller's pointer. The second buffer is compared at
    // full size because its Link is delivered.
    EXPECT_EQ(0, std::memcmp(&first, ListHead(4), offsetof(ProcessorRecord, Link)));
    EXPECT_EQ(0, std::memcmp(&second, RecordLink(4, ListHead(4)), sizeof second));

    const ProcessorRecord *records[] = {&first, &second};
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE("processor " + std::to_string(i + 1));
        const ProcessorRecord &r = *records[i];
        const test::RawStructure &s = cpus[i];
        EXPECT_EQ(r.Type, 4);
        EXPECT_EQ(r.Handle, s.handle);
        ASSERT_NE(r.SocketDesignation, nullptr);
        ASSERT_NE(r.ProcessorManufacturer, nullptr);
        ASSERT_NE(r.ProcessorVersion, nullptr);
        // The expected text comes from the raw table, with the string number read at the structure
        // offset, so it doesn't depend on the decoder's own string lookup.
        EXPECT_EQ(std::string(r.SocketDesignation), RawString(table_, s, table_[s.offset + 0x04]));
        EXPECT_EQ(std::string(r.ProcessorManufacturer), RawString(table_, s, table_[s.offset + 0x07]));
        EXPECT_EQ(std::string(r.ProcessorVersion), RawString(table_, s, table_[s.offset + 0x10]));
        EXPECT_EQ(0, std::memcmp(r.ProcessorId, &table_[s.offset + 0x08], 8));
    }
    EXPECT_STREQ(second.SocketDesignation, "CPU #001");

    const ProcessorRecord *third = second.Link;
    ASSERT_NE(third, nullptr);
    // The third processor was not copied anywhere: the link in the second buffer is the address of
    // the library's own record.
    EXPECT_EQ(reinterpret_cast<const uint8_t *>(third), RecordsOf(4)[2]);
    EXPECT_EQ(third->Handle, cpus[2].handle);
    ASSERT_NE(third->SocketDesignation, nullptr);
    EXPECT_STREQ(third->SocketDesignation, "CPU #002");
}

}  // namespace
}  // namespace quorvix
