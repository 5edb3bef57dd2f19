// The values the tool prints as dmidecode does: sizes, counts, the UUID and
// the SMBIOS version behind it, and -s from the StructureRecords.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "dmi_text.h"
#include "keywords.h"
#include "quorvix.h"

namespace inventory {
namespace {

template <typename T>
Record Make(uint32_t code, const T &packed) {
    Record r;
    r.layout = quorvix::RecordForCode(code);
    const auto *bytes = reinterpret_cast<const uint8_t *>(&packed);
    r.raw.assign(bytes, bytes + sizeof packed);
    r.referents.resize(r.layout->field_count);
    return r;
}

// The shift counts steps of 1024 above the byte, so with 1 the value is in kB: 16 << 10 is 16,384
// kB, printed as 16 MB. The unit grows only while the number stays whole. 1536 MB would be 1.5 GB
// and so remains in MB, and 1 TB plus 1 GB is printed as 1025 GB.
TEST(DmiText, MemorySizesInTheUnitDmidecodeChooses) {
    struct Case {
        uint64_t value;
        int shift;
        const char *want;
    };
    const Case cases[] = {
        {0, 0, "0 bytes"},
        {512, 1, "512 kB"},
        {16 << 10, 1, "16 MB"},
        {8u << 20, 1, "8 GB"},
        {1536u << 10, 1, "1536 MB"},           // the next unit below shows it whole
        {(1ull << 40) + (1ull << 30), 0, "1025 GB"},
        {1ull << 40, 0, "1 TB"},
        {0x80000000ull << 10, 0, "2 TB"},
    };
    for (const Case &c : cases) EXPECT_EQ(MemorySizeText(c.value, c.shift), c.want) << c.value;
}

TEST(DmiText, MemoryDeviceSizeAndItsKilobytes) {
    constexpr uint64_t kUnknown = UINT64_MAX;
    struct Case {
        uint16_t size;
        uint32_t extended;
        uint8_t length;
        const char *text;
        uint64_t kilobytes;   // kUnknown: not known
    };
    const Case cases[] = {
        {0x0000, 0, 0x28, "No Module Installed", 0},
        {0xFFFF, 0, 0x28, "Unknown", kUnknown},
        {0x2000, 0, 0x28, "8 GB", 8192 << 10},
        {0x8200, 0, 0x28, "512 kB", 512},        // bit 15: kB
        {0x8001, 0, 0x28, "1 kB", 1},
        {0x7FFF, 0x6000, 0x28, "24 GB", 24576 << 10},  // the Extended Size
        {0x7FFF, 0x4001, 0x28, "16385 MB", 16385 << 10},
        {0x7FFF, 0x100000, 0x28, "1 TB", 1ull << 30},
        {0x7FFF, 0x6000, 0x1F, "32767 MB", 32767 << 10},  // too short for the Extended Size
    };
    for (const Case &c : cases) {
        MemoryDeviceRecord d;
        std::memset(&d, 0, sizeof d);
        d.Type = 17;
        d.Length = c.length;
        d.Size = c.size;
        d.ExtendedSize = c.extended;
        const Record r = Make(VEXO_QUERY_MEMORY_DEVICE, d);
        EXPECT_EQ(DeviceSizeText(r), c.text) << c.size << " " << c.extended;
        EXPECT_EQ(DeviceKilobytes(r).value_or(kUnknown), c.kilobytes) << c.size << " " << c.extended;
    }
}

// A wide count is used only if the byte says 0xFF and Length covers the field. Core Count 2 ends
// at 0x2C and Thread Count 2 at 0x30, so a length of 0x2C gives 300 cores but leaves the threads
// at the byte's 255, and 0x2A leaves both at their bytes.
TEST(DmiText, CoreAndThreadCountsTakeTheWideFieldsWhereTheByteSays0xFF) {
    struct Case {
        uint8_t length, cores, threads;
        uint16_t cores2, threads2;
        std::vector<std::string> want;  // "label: value" lines after the part number
    };
    const Case cases[] = {
        {0x30, 4, 8, 0, 0, {"Core Count: 4", "Thread Count: 8"}},
        {0x30, 0xFF, 0xFF, 300, 600, {"Core Count: 300", "Thread Count: 600"}},
        {0x2C, 0xFF, 0xFF, 300, 600, {"Core Count: 300", "Thread Count: 255"}},  // no Thread Count 2
        {0x2A, 0xFF, 0, 300, 0, {"Core Count: 255"}},                            // a 0 byte: no line
    };
    for (const Case &c : cases) {
        ProcessorDetailRecord p;
        std::memset(&p, 0, sizeof p);
        p.Type = 4;
        p.Length = c.length;
        p.CoreCount = c.cores;
        p.ThreadCount = c.threads;
        p.CoreCount2 = c.cores2;
        p.ThreadCount2 = c.threads2;
        p.ProcessorCharacteristics = 0x000C;  // bits 2 and 3
        std::vector<std::string> got;
        for (const DmiLine &line : DmidecodeLines(Make(VEXO_QUERY_PROCESSOR_DETAIL, p), nullptr, 0x0300)) {
            if (line.label == "Core Count" || line.label == "Thread Count") got.push_back(line.label + ": " + line.value);
            if (line.label == "Characteristics") {
                EXPECT_EQ(line.items, (std::vector<std::string>{"64-bit capable", "Multi-Core"}));
            }
        }
        // Comparing whole vectors also catches a line too many, such as a Thread Count printed for
        // a byte of 0.
        EXPECT_EQ(got, c.want) << unsigned{c.length};
    }
}

TEST(DmiText, UuidByteOrderFollowsTheVersionWithDmidecodesFixUps) {
    struct Case {
        uint8_t major, minor;
        uint16_t version;
    };
    const Case cases[] = {
        {2, 5, 0x0205}, {2, 6, 0x0206}, {2, 31, 0x0203}, {2, 33, 0x0203}, {2, 51, 0x0206}, {3, 0, 0x0300},
        {0, 0, 0x0206},   // not known (a bare table, a service answer of 0.0): the rule of 2.6 and later
    };
    for (const Case &c : cases) {
        Inventory inv;
        inv.library = LibraryInfo{};
        inv.library->smbios_major = c.major;
        inv.library->smbios_minor = c.minor;
        EXPECT_EQ(DmidecodeVersion(inv), c.version) << unsigned{c.major} << "." << unsigned{c.minor};
        // Said where a table was read and its version is not known, only there.
        EXPECT_EQ(UnknownVersionWarning(inv).empty(), c.major != 0);
        if (c.major == 0) {
            EXPECT_NE(UnknownVersionWarning(inv).find("(code 0x100 gives SMBIOS 0.0)"), std::string::npos);
        }
        inv.library->status = VEXO_STATUS_NO_FIRMWARE_TABLE;
        EXPECT_EQ(UnknownVersionWarning(inv), "");
    }
    Inventory none;
    EXPECT_EQ(DmidecodeVersion(none), 0x0206);
    Inventory old;  // no code 0x100: the entry point's BCD revision
    Record ep;
    ep.raw.assign(15, 0);
    ep.raw[14] = 0x27;
    old.entry_point = ep;
    EXPECT_EQ(DmidecodeVersion(old), 0x0207);

    uint8_t id[16];
    for (int i = 0; i < 16; ++i) id[i] = static_cast<uint8_t>(i);
    EXPECT_EQ(UuidText(id, 0x0205), "00010203-0405-0607-0809-0a0b0c0d0e0f");
    EXPECT_EQ(UuidText(id, 0x0206), "03020100-0504-0706-0809-0a0b0c0d0e0f");
    std::memset(id, 0xFF, sizeof id);
    EXPECT_EQ(UuidText(id, 0x0300), "Not Present");
    std::memset(id, 0, sizeof id);
    EXPECT_EQ(UuidText(id, 0x0300), "Not Settable");
}

// A StructureRecord of type 1 at a given place of the table.
StructureValue System(uint32_t at, std::vector<uint8_t> formatted, std::vector<std::string> strings) {
    // Type and length are taken from the first two formatted bytes, so this serves any type, as
    // the BIOS and end-of-table uses below show. They must be read before the vector is moved
    // away, and formatted must hold at least two bytes.
    StructureValue s;
    s.type = formatted[0];
    s.length = formatted[1];
    s.formatted = std::move(formatted);
    s.formatted_address = at;
    for (std::string &text : strings) s.strings.push_back(StringValue{at + 0x100, text, true});
    return s;
}

// Returns what -s would print for one keyword. The name must be a known one, as the lookup's
// result is dereferenced without a check.
std::string Keyword(const Inventory &inv, const char *name) {
    std::ostringstream out;
    WriteKeyword(inv, *FindKeyword(name), out);
    return out.str();
}

// Structures are kept in one list per type, so only their addresses tell which of them lie before
// the end of table. The test adds them out of address order to make that count.
TEST(DmiText, KeywordsFromTheStructuresStopAtTheEndOfTable) {
    Inventory inv;
    std::vector<uint8_t> system(0x1B, 0);
    system[0] = 1;
    system[1] = 0x1B;
    // String numbers start at 1, so 3 points past "SKU" and "Family" and gives <BAD INDEX>, while
    // the 2 in the next byte gives "Family".
    system[0x19] = 3;   // beyond its two strings
    system[0x1A] = 2;
    inv.structures[1].push_back(System(0x1000, system, {"SKU", "Family"}));
    std::vector<uint8_t> bios(0x18, 0);
    bios[0] = 0;
    bios[1] = 0x18;
    bios[0x14] = 1;
    bios[0x15] = 29;
    // Here 0xFF stands for "none", so firmware-revision prints nothing at all, not even an empty
    // line.
    bios[0x16] = 0xFF;  // no firmware revision
    inv.structures[0].push_back(System(0x0F00, bios, {}));
    inv.structures[127].push_back(System(0x2000, {127, 4, 0, 0}, {}));
    // This structure lies at 0x3000, behind the end of table at 0x2000. If it were used, "Late"
    // would show up in the system keywords below.
    inv.structures[1].push_back(System(0x3000, system, {"Late", "Late"}));   // after the end of the table
    EXPECT_EQ(Keyword(inv, "system-family"), "Family\n");
    EXPECT_EQ(Keyword(inv, "system-sku-number"), "<BAD INDEX>\n");
    EXPECT_EQ(Keyword(inv, "bios-revision"), "1.29\n");
    EXPECT_EQ(Keyword(inv, "firmware-revision"), "");
    // The system structure's UUID bytes were left at zero, hence this text. The keyword below has
    // no baseboard structure to read from and prints nothing.
    EXPECT_EQ(Keyword(inv, "system-uuid"), "Not Settable\n");
    EXPECT_EQ(Keyword(inv, "baseboard-asset-tag"), "");
}

}  // namespace
}  // namespace inventory
