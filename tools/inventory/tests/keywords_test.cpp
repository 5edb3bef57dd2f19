// -s: dmidecode's text of each value, from the records the library delivers.
#include <gtest/gtest.h>

#include <sstream>

#include "fake_library.h"
#include "keywords.h"

namespace inventory {
namespace {

using test::FakeLibrary;

std::string Value(const Inventory &inv, const char *name) {
    const inventory::Keyword *k = FindKeyword(name);
    EXPECT_NE(k, nullptr) << name;
    std::ostringstream out;
    if (k) WriteKeyword(inv, *k, out);
    return out.str();
}

TEST(Keywords, ProcessorFamilyAsDmidecodeNamesIt) {
    struct Case {
        uint8_t family, length;
        const char *manufacturer;
        uint16_t version;
        uint16_t family2;
        const char *want;
    };
    const Case cases[] = {
        {0x00, 0x1A, "", 0x0207, 0, "<OUT OF SPEC>"},
        {0x01, 0x1A, "", 0x0207, 0, "Other"},
        {0x02, 0x1A, "", 0x0207, 0, "Unknown"},
        {0x30, 0x1A, "GenuineIntel", 0x0207, 0, "Alpha"},
        {0x30, 0x1A, "GenuineIntel", 0x0200, 0, "Pentium Pro"},  // SMBIOS 2.0 meant Pentium Pro
        {0x30, 0x1A, "Acme", 0x0200, 0, "Alpha"},
        {0xB3, 0x1A, "", 0x0207, 0, "Xeon"},
        {0xBE, 0x1A, "Intel(R) Corporation", 0x0207, 0, "Core 2"},
        {0xBE, 0x1A, "amd", 0x0207, 0, "K7"},               // maker matched at the start, any case
        {0xBE, 0x1A, "Acme", 0x0207, 0, "Core 2 or K7"},
        {0xBE, 0x07, "Intel", 0x0207, 0, "Core 2 or K7"},  // too short for a manufacturer
        {0xFE, 0x2A, "", 0x0300, 0x0101, "ARMv8"},         // Processor Family 2
        {0xFE, 0x2A, "", 0x0300, 0x00C6, "Core i7"},       // a Family 2 of the byte's range
        {0xFE, 0x2A, "Intel", 0x0300, 0x00BE, "Core 2"},   // and its shared code
        {0xFE, 0x2A, "", 0x0300, 0x0103, "<OUT OF SPEC>"},
        {0xFE, 0x28, "", 0x0207, 0x0101, "<OUT OF SPEC>"}, // no Processor Family 2 to look at
        {0xFF, 0x1A, "", 0x0207, 0, "<OUT OF SPEC>"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "family 0x" << std::hex << unsigned{c.family} << " length 0x"
                                        << unsigned{c.length} << " " << c.manufacturer);
        EXPECT_EQ(ProcessorFamilyText(c.family, c.length, c.manufacturer, c.version, c.family2), c.want);
    }
}

TEST(Keywords, OneLinePerStructureThatHoldsTheField) {
    FakeLibrary lib;
    auto *first = lib.Make<ProcessorRecord>();
    auto *second = lib.Make<ProcessorRecord>();
    auto *third = lib.Make<ProcessorRecord>();
    *first = {};
    first->Type = 4;
    first->Length = 0x1A;
    first->ProcessorFamily = 0xBE;
    first->ProcessorManufacturer = lib.String("GenuineIntel");
    first->ProcessorVersion = lib.String("Tab\there\x7F\xE9");  // shown as dmidecode shows it
    first->CurrentSpeed = 2400;
    first->Link = second;
    *second = {};
    second->Type = 4;
    second->Length = 0x1A;
    second->ProcessorFamily = 0x02;
    second->Link = third;  // no manufacturer, no version, speed 0
    *third = {};
    third->Type = 4;
    third->Length = 0x10;  // SMBIOS 2.0's short structure: no version, no speed
    third->ProcessorFamily = 0x01;
    lib.SetHead(VEXO_QUERY_PROCESSOR, first, sizeof *first);
    const Inventory inv = ReadInventory(lib.Access());

    EXPECT_EQ(Value(inv, "processor-family"), "Core 2\nUnknown\nOther\n");
    EXPECT_EQ(Value(inv, "processor-manufacturer"), "GenuineIntel\nNot Specified\nNot Specified\n");
    EXPECT_EQ(Value(inv, "processor-version"), "Tab.here..\nNot Specified\n");
    EXPECT_EQ(Value(inv, "processor-frequency"), "2400 MHz\nUnknown\n");
    EXPECT_EQ(Value(inv, "bios-vendor"), "");  // no record of that type: no line
}

TEST(Keywords, ChassisTypeLeavesTheLockBitOut) {
    FakeLibrary lib;
    auto *c = lib.Make<ChassisRecord>();
    auto *d = lib.Make<ChassisRecord>();
    *c = {};
    c->Type = 3;
    c->Length = 0x08;       // ends before the asset tag at offset 8
    c->ChassisType = 0x83;  // locked desktop
    c->AssetTagNumber = lib.String("tag");
    c->Link = d;
    *d = {};
    d->Type = 3;
    d->Length = 0x15;
    d->ChassisType = 0x00;
    lib.SetHead(VEXO_QUERY_CHASSIS, c, sizeof *c);
    const Inventory inv = ReadInventory(lib.Access());
    EXPECT_EQ(Value(inv, "chassis-type"), "Desktop\n<OUT OF SPEC>\n");
    EXPECT_EQ(Value(inv, "chassis-asset-tag"), "Not Specified\n");
}

}  // namespace
}  // namespace inventory
