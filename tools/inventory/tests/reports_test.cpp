// Names of enumerated values, and what the reports make of odd bytes.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <bitset>
#include <cstring>
#include <sstream>

#include "fake_library.h"
#include "format.h"
#include "names.h"
#include "port_slot_names.h"
#include "processor_names.h"
#include "system_names.h"
#include "reports.h"

namespace inventory {
namespace {

using test::FakeLibrary;

// Checks the last stage of the tool: turning numbers into names, bytes into printable text, and an
// inventory into the text, JSON and raw reports. The name tests run tables of values through the
// naming functions, where a null pointer means that a value has no name. The report tests read a
// chassis record from a FakeLibrary through ChassisInventory, write it to a string stream and
// search or parse the result. SelectTypes, where used, comes between reading and writing, as it
// changes the inventory that the writers are given.
struct NameCase {
    const char *(*name)(uint8_t);
    uint8_t value;
    const char *want;  // nullptr: no name
};

TEST(Names, RangeEdgesMasksAndGaps) {
    // The values sit at the first and last entries of each range and just outside them. Chassis
    // and onboard device types carry a flag in the top bit, so 0x83 is looked up as 0x83 - 0x80 =
    // 3.
    const NameCase cases[] = {
        {ChassisTypeName, 0x00, nullptr},
        {ChassisTypeName, 0x01, "Other"},
        {ChassisTypeName, 0x83, "Desktop"},          // lock bit left out
        {ChassisTypeName, 0x24, "Stick PC"},
        {ChassisTypeName, 0x25, nullptr},
        {ProcessorTypeName, 0x03, "Central Processor"},
        {ProcessorTypeName, 0x07, nullptr},
        {ProcessorUpgradeName, 0x06, "None"},
        {ProcessorUpgradeName, 0x50, "Socket LGA7529"},
        {ProcessorUpgradeName, 0x51, nullptr},
        {ConnectorTypeName, 0x00, "None"},
        {ConnectorTypeName, 0x23, "USB Type-C Receptacle"},
        {ConnectorTypeName, 0x24, nullptr},
        {ConnectorTypeName, 0xA4, "PC-98 Full"},
        {ConnectorTypeName, 0xA5, nullptr},
        {ConnectorTypeName, 0xFF, "Other"},
        {PortTypeName, 0x10, "USB"},
        {PortTypeName, 0xA1, "8251 FIFO Compatible"},
        {PortTypeName, 0xA2, nullptr},
        {SlotTypeName, 0x00, nullptr},
        {SlotTypeName, 0x28, "OCP NIC Prior to 3.0"},
        {SlotTypeName, 0x29, nullptr},
        {SlotTypeName, 0xA5, "PCI Express"},
        {SlotTypeName, 0xB7, nullptr},               // a gap inside the range
        {SlotTypeName, 0xC6, "EDSFF E3"},
        {SlotDataBusWidthName, 0x0D, "16x or x16"},
        {SlotDataBusWidthName, 0x0F, nullptr},
        {SlotCurrentUsageName, 0x04, "In Use"},
        {SlotLengthName, 0x06, "3.5\" drive form factor"},
        {OnboardDeviceTypeName, 0x83, "Video"},      // enabled bit left out
        {OnboardDeviceTypeName, 0x10, "UFS Controller"},
        {OnboardDeviceTypeName, 0x11, nullptr},
    };
    for (const NameCase &c : cases) {
        const char *got = c.name(c.value);
        // A uint8_t would be streamed as a character; the conversion to unsigned makes it print as
        // a number.
        SCOPED_TRACE(testing::Message() << "value 0x" << std::hex << unsigned{c.value});
        if (c.want == nullptr)
            EXPECT_EQ(got, nullptr);
        else
            EXPECT_STREQ(got, c.want);
    }
}

TEST(Names, CacheConfigurationWordInParts) {
    // 0x0181: level 2, not socketed, internal, enabled, write back.
    std::vector<NamePart> parts = NameValue(Naming::kCacheConfiguration, 0x0181);
    // Bits 0 to 2 hold the level less one, bit 3 socketed, bits 5 and 6 the location, bit 7
    // enabled, and bits 8 and 9 the mode. In 0x0181 these are 1, 0, 0, 1 and 1.
    ASSERT_EQ(parts.size(), 5u);
    EXPECT_STREQ(parts[0].name, "Level 2");
    EXPECT_STREQ(parts[1].name, "Not Socketed");
    EXPECT_STREQ(parts[2].name, "Internal");
    EXPECT_STREQ(parts[3].name, "Enabled");
    EXPECT_STREQ(parts[4].name, "Write Back");
    // 0x0348: level 1, socketed, location 2 (reserved: no name), disabled, unknown mode.
    parts = NameValue(Naming::kCacheConfiguration, 0x0348);
    // In 0x0348 the same bits give 0, 1, 2, 0 and 3. A part without a name still appears with its
    // value, so the positions of the parts after it do not shift.
    EXPECT_STREQ(parts[1].name, "Socketed");
    EXPECT_EQ(parts[2].value, 2u);
    EXPECT_EQ(parts[2].name, nullptr);
    EXPECT_STREQ(parts[3].name, "Disabled");
    EXPECT_STREQ(parts[4].name, "Unknown");
}

TEST(Format, QuotedTextEscapesAllButPrintableAscii) {
    EXPECT_EQ(QuotedText("A b~"), "\"A b~\"");
    // The quote and the backslash are printable but escaped too, as the text stands between quotes
    // and uses the backslash for its own escapes.
    EXPECT_EQ(QuotedText("\"\\\x01\x7F\xE9"), "\"\\x22\\x5C\\x01\\x7F\\xE9\"");
    // Latin-1 bytes from 0x80 up become two bytes in UTF-8, so E9 turns into C3 A9. The literals
    // are split before "a" because a hex escape would otherwise take that letter as another digit.
    EXPECT_EQ(Latin1ToUtf8("\xE9\xFF" "a"), "\xC3\xA9\xC3\xBF" "a");
    // The second argument is the width in bytes: two bytes give four hex digits, leading zero
    // included.
    EXPECT_EQ(HexAndDecimal(0x07D0, 2), "0x07D0 (2000)");
}

// A chassis record with a lock bit and an unknown type, and a string that
// is not UTF-8.
Inventory ChassisInventory(FakeLibrary &lib, uint8_t type) {
    auto *c = lib.Make<ChassisRecord>();
    c->Type = 3;
    // The asset tag is at offset 8, so 9 is the shortest length that still includes it.
    c->Length = 9;
    c->Handle = 0x0300;
    c->Manufacturer = lib.String("Caf\xE9 \xFF\x80");
    c->ChassisType = type;
    lib.SetHead(VEXO_QUERY_CHASSIS, c, sizeof *c);
    return ReadInventory(lib.Access());
}

TEST(Reports, TextShowsNamesAndNumbersNeverGuesses) {
    FakeLibrary lib;
    std::ostringstream out;
    WriteTextReport(ChassisInventory(lib, 0xFE), out);  // type 0x7E: no name
    const std::string text = out.str();
    // 0xFE is 0x80 + 0x7E: the lock bit and type 126. The type has no name, so its number is
    // shown, while the lock is still named.
    EXPECT_NE(text.find("    Type: 0xFE (254) = Type: 126; Lock: Present\n"), std::string::npos) << text;
    EXPECT_NE(text.find("    Manufacturer: \"Caf\\xE9 \\xFF\\x80\"\n"), std::string::npos) << text;
    EXPECT_NE(text.find("    Version: (none)\n"), std::string::npos);
    EXPECT_NE(text.find("DMI entry point (code 1, EntryPointRecord): not delivered"), std::string::npos);
    EXPECT_EQ(text.find("0x0"), text.find("0x0300"));  // no address anywhere before the handle
}

TEST(Reports, JsonKeepsEveryByteOfAStringThatIsNotUtf8) {
    FakeLibrary lib;
    std::ostringstream out;
    WriteJsonReport(ChassisInventory(lib, 0x03), out);
    const nlohmann::json doc = nlohmann::json::parse(out.str());  // throws if not UTF-8 JSON
    // Without a selection the list has an entry for type 3 at index 3.
    const auto &record = doc["types"][3]["records"][0];
    EXPECT_EQ(record["handle"], 0x0300);
    // The raw bytes are in hex, two digits each: type 03, length 09, then handle 0x0300 with its
    // low byte first.
    EXPECT_EQ(record["raw"].get<std::string>().substr(0, 8), "03090003");
    const auto &maker = record["fields"][3];
    ASSERT_EQ(maker["name"], "Manufacturer");
    // The text is given twice: latin1 is readable and valid UTF-8, with E9 written as C3 A9, and
    // hex gives the exact bytes of the record.
    EXPECT_EQ(maker["value"]["latin1"], "Caf\xC3\xA9 \xC3\xBF\xC2\x80");
    EXPECT_EQ(maker["value"]["hex"], "436166e920ff80");
    const auto &type = record["fields"][4];
    EXPECT_EQ(type["value"], 3);
    EXPECT_EQ(type["names"][0]["name"], "Desktop");
    EXPECT_EQ(type["names"][1]["name"], "Not Present");
    EXPECT_EQ(record["fields"][5]["value"], nullptr);  // Version: no string
    EXPECT_EQ(doc["record_count"], 1);
    EXPECT_EQ(doc["entry_point"], nullptr);
}

TEST(Reports, RawShowsRecordsAsDelivered) {
    FakeLibrary lib;
    std::ostringstream out;
    WriteRawReport(ChassisInventory(lib, 0x03), out);
    // rfind with position 0 can match only at the very start, so this checks how the report
    // begins.
    EXPECT_EQ(out.str().rfind("code 5 ChassisRecord #1, 25 bytes, as VEXOIoControl delivered it\n"
                              "    03 09 00 03 ", 0),
              0u)
        << out.str();
}

// -t: a chassis and a BIOS record, and the entry point; only type 3 shown.
TEST(Reports, SelectedTypesAloneInEveryOutput) {
    FakeLibrary lib;
    auto *bios = lib.Make<BiosRecord>();
    bios->Type = 0;
    bios->Length = 0x12;
    lib.SetHead(VEXO_QUERY_BIOS, bios, sizeof *bios);
    auto *entry = lib.Make<EntryPointRecord>();
    std::memcpy(entry->Anchor, "_DMI_", 5);
    lib.SetHead(VEXO_QUERY_ENTRY_POINT, entry, sizeof *entry);
    // ChassisInventory reads the library as well, so the BIOS record and the entry point have to
    // be registered before this call.
    Inventory inv = ChassisInventory(lib, 0x03);
    // Both must be in the inventory before the selection, or their absence from the reports below
    // would prove nothing. The entry point is not part of the record count.
    ASSERT_EQ(inv.RecordCount(), 2u);
    ASSERT_TRUE(inv.entry_point);
    SelectTypes(inv, std::bitset<256>().set(3));

    std::ostringstream text, json, raw;
    WriteTextReport(inv, text);
    WriteJsonReport(inv, json);
    WriteRawReport(inv, raw);
    EXPECT_EQ(text.str().rfind("SMBIOS inventory delivered by QUORVIX.dll: 1 record\n", 0), 0u) << text.str();
    EXPECT_NE(text.str().find("Type 3, System Enclosure"), std::string::npos);
    EXPECT_EQ(text.str().find("Type 0,"), std::string::npos);
    EXPECT_EQ(text.str().find("Type 4,"), std::string::npos);  // an empty type not asked for
    EXPECT_EQ(text.str().find("entry point"), std::string::npos);
    EXPECT_EQ(text.str().find("processor"), std::string::npos);

    const nlohmann::json doc = nlohmann::json::parse(json.str());
    // With a selection the list holds only the chosen types, so type 3 is at index 0 here and not
    // at index 3.
    ASSERT_EQ(doc["types"].size(), 1u);
    EXPECT_EQ(doc["types"][0]["type"], 3);
    EXPECT_EQ(doc["selected_types"], nlohmann::json::array({3}));
    EXPECT_EQ(doc["record_count"], 1);
    EXPECT_EQ(doc["entry_point"], nullptr);

    EXPECT_EQ(raw.str().rfind("code 5 ChassisRecord #1", 0), 0u) << raw.str();
    EXPECT_EQ(raw.str().find("code 2"), std::string::npos);
    // The space after the 1 keeps the search from matching codes that merely begin with that
    // digit.
    EXPECT_EQ(raw.str().find("code 1 "), std::string::npos);
}

TEST(Reports, WithoutSelectionEveryTypeAndNoSelectedList) {
    FakeLibrary lib;
    std::ostringstream json;
    WriteJsonReport(ChassisInventory(lib, 0x03), json);
    const nlohmann::json doc = nlohmann::json::parse(json.str());
    // Types without a record are listed too, although the inventory holds a single chassis. The
    // null for selected_types tells a full report from one limited by a selection.
    EXPECT_EQ(doc["types"].size(), 16u);
    EXPECT_EQ(doc["selected_types"], nullptr);
}

// The count above the records is of what is shown: typed records past
// type 15 and the StructureRecords of types without typed records too.
TEST(Reports, TextCountsTheRecordsItShows) {
    FakeLibrary lib;
    auto *device = lib.Make<MemoryDeviceRecord>();
    device->Type = 17;
    device->Length = 0x15;
    lib.SetHead(VEXO_QUERY_MEMORY_DEVICE, device, sizeof *device);
    auto *oem = lib.Make<StructureRecord>();
    oem->Type = 200;
    oem->Length = 4;
    oem->Link = lib.Make<StructureRecord>();
    oem->Link->Type = 200;
    oem->Link->Length = 4;
    lib.SetHead(VEXO_QUERY_STRUCTURE(200), oem, sizeof *oem);
    Inventory inv = ChassisInventory(lib, 0x03);
    struct Case {
        std::bitset<256> types;
        const char *heading;
    };
    const Case cases[] = {
        {std::bitset<256>().set(17), "SMBIOS inventory delivered by QUORVIX.dll: 1 record\n"},
        {std::bitset<256>().set(200), "SMBIOS inventory delivered by QUORVIX.dll: 2 records\n"},
        {std::bitset<256>().set(3).set(17).set(200), "SMBIOS inventory delivered by QUORVIX.dll: 4 records\n"},
        {std::bitset<256>().set(16), "SMBIOS inventory delivered by QUORVIX.dll: 0 records\n"},
    };
    for (const Case &c : cases) {
        Inventory selected = inv;
        SelectTypes(selected, c.types);
        std::ostringstream text;
        WriteTextReport(selected, text);
        EXPECT_EQ(text.str().rfind(c.heading, 0), 0u) << text.str();
    }
}

}  // namespace
}  // namespace inventory
