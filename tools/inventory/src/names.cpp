/*
 * Turns the raw number of an SMBIOS field into labelled parts, each with its own value and, where
 * one is known, a name. NameValue is the entry point for a whole field: the Naming selects a case,
 * which cuts the value into parts and asks the matching lookup for each name. The lookups index
 * constant tables through FromRange, or come from memory_names.h for memory, processor family and
 * table status codes. Bit fields go through BitNames, which yields one part per set bit. A code
 * outside its table gives a null name, while the number stays in the part for the caller to show.
 */
#include "names.h"

#include "memory_names.h"

#include <iterator>

namespace inventory {
namespace {

// As in the other tables, the position gives the code, so the order must not change: entry 0 is
// 0x01 and "Desktop" is 0x03.
const char *const kChassisTypes[] = {
    "Other", "Unknown", "Desktop", "Low Profile Desktop", "Pizza Box", "Mini Tower",
    "Tower", "Portable", "Laptop", "Notebook", "Hand Held", "Docking Station",
    "All In One", "Sub Notebook", "Space-saving", "Lunch Box", "Main Server Chassis",
    "Expansion Chassis", "Sub Chassis", "Bus Expansion Chassis", "Peripheral Chassis",
    "RAID Chassis", "Rack Mount Chassis", "Sealed-case PC", "Multi-system", "CompactPCI",
    "AdvancedTCA", "Blade", "Blade Enclosing", "Tablet", "Convertible", "Detachable",
    "IoT Gateway", "Embedded PC", "Mini PC", "Stick PC"};  // 0x01-0x24

const char *const kProcessorTypes[] = {
    "Other", "Unknown", "Central Processor", "Math Processor", "DSP Processor",
    "Video Processor"};  // 0x01-0x06

// "None" is the real name of code 0x06, so it must not be confused with a null name. New sockets
// can only be added at the end: "Socket AM4" is found as 0x31 because 48 entries stand before it.
const char *const kProcessorUpgrades[] = {
    "Other", "Unknown", "Daughter Board", "ZIF Socket", "Replaceable Piggy Back", "None",
    "LIF Socket", "Slot 1", "Slot 2", "370-pin Socket", "Slot A", "Slot M", "Socket 423",
    "Socket A (Socket 462)", "Socket 478", "Socket 754", "Socket 940", "Socket 939",
    "Socket mPGA604", "Socket LGA771", "Socket LGA775", "Socket S1", "Socket AM2",
    "Socket F (1207)", "Socket LGA1366", "Socket G34", "Socket AM3", "Socket C32",
    "Socket LGA1156", "Socket LGA1567", "Socket PGA988A", "Socket BGA1288",
    "Socket rPGA988B", "Socket BGA1023", "Socket BGA1224", "Socket LGA1155",
    "Socket LGA1356", "Socket LGA2011", "Socket FS1", "Socket FS2", "Socket FM1",
    "Socket FM2", "Socket LGA2011-3", "Socket LGA1356-3", "Socket LGA1150",
    "Socket BGA1168", "Socket BGA1234", "Socket BGA1364", "Socket AM4", "Socket LGA1151",
    "Socket BGA1356", "Socket BGA1440", "Socket BGA1515", "Socket LGA3647-1",
    "Socket SP3", "Socket SP3r2", "Socket LGA2066", "Socket BGA1392", "Socket BGA1510",
    "Socket BGA1528", "Socket LGA4189", "Socket LGA1200", "Socket LGA4677",
    "Socket LGA1700", "Socket BGA1744", "Socket BGA1781", "Socket BGA1211",
    "Socket BGA2422", "Socket LGA1211", "Socket LGA2422", "Socket LGA5773",
    "Socket BGA5773", "Socket AM5", "Socket SP5", "Socket SP6", "Socket BGA883",
    "Socket BGA1190", "Socket BGA4129", "Socket LGA4710", "Socket LGA7529"};  // 0x01-0x50

// Indexed from 0 by a two-bit value, so the four entries cover every case. The null entry keeps
// "Unknown" at 3 and leaves location 2 without a name.
const char *const kCacheLocations[] = {"Internal", "External", nullptr, "Unknown"};

// Also indexed from 0 by two bits, so each possible mode has a name.
const char *const kCacheModes[] = {"Write Through", "Write Back",
                                   "Varies With Memory Address", "Unknown"};

// Eight entries for the eight values of a three-bit field. NameValue indexes this table directly,
// without FromRange, so it must not become shorter.
const char *const kCacheLevels[] = {"Level 1", "Level 2", "Level 3", "Level 4",
                                    "Level 5", "Level 6", "Level 7", "Level 8"};

// Counted from 0x00, where "None" is a name of its own; the lookup therefore passes 0x00 as the
// first code, not 0x01.
const char *const kConnectorTypes[] = {
    "None", "Centronics", "Mini Centronics", "Proprietary", "DB-25 male", "DB-25 female",
    "DB-15 male", "DB-15 female", "DB-9 male", "DB-9 female", "RJ-11", "RJ-45",
    "50 Pin MiniSCSI", "Mini DIN", "Micro DIN", "PS/2", "Infrared", "HP-HIL",
    "Access Bus (USB)", "SSA SCSI", "Circular DIN-8 male", "Circular DIN-8 female",
    "On Board IDE", "On Board Floppy", "9 Pin Dual Inline (pin 10 cut)",
    "25 Pin Dual Inline (pin 26 cut)", "50 Pin Dual Inline", "68 Pin Dual Inline",
    "On Board Sound Input From CD-ROM", "Mini Centronics Type-14",
    "Mini Centronics Type-26", "Mini Jack (headphones)", "BNC", "IEEE 1394",
    "SAS/SATA Plug Receptacle", "USB Type-C Receptacle"};  // 0x00-0x23

const char *const kConnectorTypesA0[] = {"PC-98", "PC-98 Hireso", "PC-H98", "PC-98 Note",
                                         "PC-98 Full"};  // 0xA0-0xA4

// Counted from 0x00 like the connector types, so "USB" is 0x10 and "Network Port" is 0x1F.
const char *const kPortTypes[] = {
    "None", "Parallel Port XT/AT Compatible", "Parallel Port PS/2", "Parallel Port ECP",
    "Parallel Port EPP", "Parallel Port ECP/EPP", "Serial Port XT/AT Compatible",
    "Serial Port 16450 Compatible", "Serial Port 16550 Compatible",
    "Serial Port 16550A Compatible", "SCSI Port", "MIDI Port", "Joystick Port",
    "Keyboard Port", "Mouse Port", "SSA SCSI", "USB", "Firewire (IEEE P1394)",
    "PCMCIA Type I", "PCMCIA Type II", "PCMCIA Type III", "Cardbus", "Access Bus Port",
    "SCSI II", "SCSI Wide", "PC-98", "PC-98 Hireso", "PC-H98", "Video Port", "Audio Port",
    "Modem Port", "Network Port", "SATA", "SAS", "MFDP (Multi-Function Display Port)",
    "Thunderbolt"};  // 0x00-0x23

// Only 0xA0 and 0xA1; other codes from 0xA2 up to 0xFE have no name.
const char *const kPortTypesA0[] = {"8251 Compatible", "8251 FIFO Compatible"};

// Ends at 0x28. The next named code is 0x30, which SlotTypeName answers itself instead of padding
// this table with null entries.
const char *const kSlotTypes[] = {
    "Other", "Unknown", "ISA", "MCA", "EISA", "PCI", "PC Card (PCMCIA)", "VLB",
    "Proprietary", "Processor Card", "Proprietary Memory Card", "I/O Riser Card", "NuBus",
    "PCI-66", "AGP", "AGP 2x", "AGP 4x", "PCI-X", "AGP 8x", "M.2 Socket 1-DP",
    "M.2 Socket 1-SD", "M.2 Socket 2", "M.2 Socket 3", "MXM Type I", "MXM Type II",
    "MXM Type III", "MXM Type III-HE", "MXM Type IV", "MXM 3.0 Type A", "MXM 3.0 Type B",
    "PCI Express 2 SFF-8639 (U.2)", "PCI Express 3 SFF-8639 (U.2)",
    "PCI Express Mini 52-pin with bottom-side keep-outs",
    "PCI Express Mini 52-pin without bottom-side keep-outs", "PCI Express Mini 76-pin",
    "PCI Express 4 SFF-8639 (U.2)", "PCI Express 5 SFF-8639 (U.2)",
    "OCP NIC 3.0 Small Form Factor (SFF)", "OCP NIC 3.0 Large Form Factor (LFF)",
    "OCP NIC Prior to 3.0"};  // 0x01-0x28

// The null entry stands at 0xB7 and keeps "PCI Express 4" at 0xB8. After it the generations follow
// in groups of six, the plain name and then x1 to x16, so "PCI Express 4 x16" is 0xBD.
const char *const kSlotTypesA0[] = {
    "PC-98/C20", "PC-98/C24", "PC-98/E", "PC-98/Local Bus", "PC-98/Card", "PCI Express",
    "PCI Express x1", "PCI Express x2", "PCI Express x4", "PCI Express x8",
    "PCI Express x16", "PCI Express 2", "PCI Express 2 x1", "PCI Express 2 x2",
    "PCI Express 2 x4", "PCI Express 2 x8", "PCI Express 2 x16", "PCI Express 3",
    "PCI Express 3 x1", "PCI Express 3 x2", "PCI Express 3 x4", "PCI Express 3 x8",
    "PCI Express 3 x16", nullptr, "PCI Express 4", "PCI Express 4 x1", "PCI Express 4 x2",
    "PCI Express 4 x4", "PCI Express 4 x8", "PCI Express 4 x16", "PCI Express 5",
    "PCI Express 5 x1", "PCI Express 5 x2", "PCI Express 5 x4", "PCI Express 5 x8",
    "PCI Express 5 x16", "PCI Express 6+", "EDSFF E1", "EDSFF E3"};  // 0xA0-0xC6

// Codes and widths do not run in step: 0x06 is "64 bit", 0x08 is "1x or x1" and 0x0D is "16x or
// x16".
const char *const kSlotWidths[] = {
    "Other", "Unknown", "8 bit", "16 bit", "32 bit", "64 bit", "128 bit", "1x or x1",
    "2x or x2", "4x or x4", "8x or x8", "12x or x12", "16x or x16", "32x or x32"};

const char *const kSlotUsages[] = {"Other", "Unknown", "Available", "In Use", "Unavailable"};

const char *const kSlotLengths[] = {"Other", "Unknown", "Short", "Long",
                                    "2.5\" drive form factor", "3.5\" drive form factor"};

const char *const kOnboardDeviceTypes[] = {
    "Other", "Unknown", "Video", "SCSI Controller", "Ethernet", "Token Ring", "Sound",
    "PATA Controller", "SATA Controller", "SAS Controller", "Wireless LAN", "Bluetooth",
    "WWAN", "eMMC", "NVMe Controller", "UFS Controller"};  // 0x01-0x10

// Callers pass a masked value as the condition, so a nonzero bit such as 0x80 counts as true
// without being shifted down.
const char *Pick(bool condition, const char *yes, const char *no) { return condition ? yes : no; }

}  // namespace

// Bit 7 is the lock flag and must be masked off first: 0x83 is a locked "Desktop", and unmasked it
// would fall outside the table.
const char *ChassisTypeName(uint8_t type) { return FromRange(kChassisTypes, 0x01, type & 0x7Fu); }
const char *ProcessorTypeName(uint8_t code) { return FromRange(kProcessorTypes, 0x01, code); }
const char *ProcessorUpgradeName(uint8_t code) { return FromRange(kProcessorUpgrades, 0x01, code); }
// Expects the two bits already shifted down to 0 to 3, as NameValue does, not the whole
// configuration word.
const char *CacheLocationName(uint32_t location) { return FromRange(kCacheLocations, 0, location); }
const char *CacheOperationalModeName(uint32_t mode) { return FromRange(kCacheModes, 0, mode); }

const char *ConnectorTypeName(uint8_t code) {
    // 0xFF has to be tested before the 0xA0 range, which would otherwise take it and return
    // nullptr.
    if (code == 0xFF) return "Other";
    if (code >= 0xA0) return FromRange(kConnectorTypesA0, 0xA0, code);
    // Reached with codes below 0xA0 only; those above 0x23 have no entry and give nullptr.
    return FromRange(kConnectorTypes, 0x00, code);
}

const char *PortTypeName(uint8_t code) {
    // The same order as for connectors: 0xFF first, then the run from 0xA0, then the run from
    // 0x00.
    if (code == 0xFF) return "Other";
    if (code >= 0xA0) return FromRange(kPortTypesA0, 0xA0, code);
    return FromRange(kPortTypes, 0x00, code);
}

const char *SlotTypeName(uint8_t code) {
    // A single code between the two runs; without this test it would miss the low table, which
    // ends at 0x28.
    if (code == 0x30) return "CXL Flexbus 1.0";
    if (code >= 0xA0) return FromRange(kSlotTypesA0, 0xA0, code);
    return FromRange(kSlotTypes, 0x01, code);
}

const char *SlotDataBusWidthName(uint8_t code) { return FromRange(kSlotWidths, 0x01, code); }
const char *SlotCurrentUsageName(uint8_t code) { return FromRange(kSlotUsages, 0x01, code); }
const char *SlotLengthName(uint8_t code) { return FromRange(kSlotLengths, 0x01, code); }
const char *OnboardDeviceTypeName(uint8_t type) {
    // Bit 7 tells whether the device is enabled, so 0x85 and 0x05 both give "Ethernet".
    return FromRange(kOnboardDeviceTypes, 0x01, type & 0x7Fu);
}

namespace {

// A bit field: one part per set bit that has a name.
std::vector<NamePart> BitNames(Naming naming, uint32_t value) {
    std::vector<NamePart> parts;
    // Sixteen bits cover the widest of these fields; higher bits of value are ignored.
    for (uint32_t bit = 0; bit < 16; ++bit) {
        if (!(value & (1u << bit))) continue;
        // The part's value is the bit's number, not its mask. The name may be null, for example
        // for bit 0, and the part is still added, so a caller must be ready for a part without a
        // name.
        parts.push_back({"Bit", bit, naming == Naming::kMemoryTypeDetail ? MemoryTypeDetailBit(bit)
                                     : naming == Naming::kProcessorCharacteristics ? ProcessorCharacteristicsBit(bit)
                                                                                   : OperatingModeBit(bit)});
    }
    return parts;
}

}  // namespace

// Each case returns its parts in the order in which they are listed.
std::vector<NamePart> NameValue(Naming naming, uint32_t value) {
    // The byte lookups see the low eight bits only, while most parts carry the value as it was
    // passed in.
    const auto byte = static_cast<uint8_t>(value);
    switch (naming) {
    case Naming::kNone:
        return {};
    case Naming::kMemoryArrayLocation:
        return {{"Location", value, MemoryArrayLocationName(byte)}};
    case Naming::kMemoryArrayUse:
        return {{"Use", value, MemoryArrayUseName(byte)}};
    case Naming::kMemoryErrorCorrection:
        return {{"Error Correction Type", value, MemoryErrorCorrectionName(byte)}};
    case Naming::kMemoryFormFactor:
        return {{"Form Factor", value, MemoryFormFactorName(byte)}};
    case Naming::kMemoryType:
        return {{"Type", value, MemoryTypeName(byte)}};
    case Naming::kMemoryTechnology:
        return {{"Memory Technology", value, MemoryTechnologyName(byte)}};
    case Naming::kProcessorFamily2:
        // Needs sixteen bits: cut to a byte, 0x101 ("ARMv8") would be looked up as 0x01.
        return {{"Family", value, ProcessorFamily2Name(static_cast<uint16_t>(value))}};
    case Naming::kTableSource:
        return {{"Source", value, TableSourceName(byte)}};
    case Naming::kTableStatus:
        return {{"Status", value, TableStatusName(byte)}};
    case Naming::kMemoryTypeDetail:
    case Naming::kProcessorCharacteristics:
    case Naming::kMemoryOperatingModeCapability:
        return BitNames(naming, value);
    // One byte, two parts: 0x83 gives Type 3 "Desktop" and Lock 1 "Present". ChassisTypeName masks
    // the lock bit itself, but the number shown needs its own mask.
    case Naming::kChassisType:
        return {{"Type", value & 0x7Fu, ChassisTypeName(byte)},
                {"Lock", value >> 7 & 1u, Pick(value & 0x80u, "Present", "Not Present")}};
    case Naming::kProcessorType:
        return {{"Type", value, ProcessorTypeName(byte)}};
    case Naming::kProcessorUpgrade:
        return {{"Upgrade", value, ProcessorUpgradeName(byte)}};
    // The shifts bind tighter than the masks, so value >> 5 & 3u takes bits 5 and 6. The level is
    // stored from 0 and shown from 1. For 0x0182 the low bits are 2, so Level 3, then Not
    // Socketed, Internal, Enabled and, from bits 8 and 9, Write Back. Bit 4 produces no part.
    case Naming::kCacheConfiguration:
        return {{"Level", (value & 7u) + 1u, kCacheLevels[value & 7u]},
                {"Socketed", value >> 3 & 1u, Pick(value & 0x08u, "Socketed", "Not Socketed")},
                {"Location", value >> 5 & 3u, CacheLocationName(value >> 5 & 3u)},
                {"Enabled", value >> 7 & 1u, Pick(value & 0x80u, "Enabled", "Disabled")},
                {"Operational Mode", value >> 8 & 3u, CacheOperationalModeName(value >> 8 & 3u)}};
    case Naming::kConnectorType:
        return {{"Connector", value, ConnectorTypeName(byte)}};
    case Naming::kPortType:
        return {{"Port", value, PortTypeName(byte)}};
    case Naming::kSlotType:
        return {{"Slot Type", value, SlotTypeName(byte)}};
    case Naming::kSlotDataBusWidth:
        return {{"Width", value, SlotDataBusWidthName(byte)}};
    case Naming::kSlotCurrentUsage:
        return {{"Usage", value, SlotCurrentUsageName(byte)}};
    case Naming::kSlotLength:
        return {{"Length", value, SlotLengthName(byte)}};
    // 0x85 gives Device 5 "Ethernet" and Status 1 "Enabled"; 0x05 is the same device, "Disabled".
    case Naming::kOnboardDeviceType:
        return {{"Device", value & 0x7Fu, OnboardDeviceTypeName(byte)},
                {"Status", value >> 7 & 1u, Pick(value & 0x80u, "Enabled", "Disabled")}};
    }
    // Every case returns, so this is reached only by a Naming without a case, which is then
    // treated like kNone.
    return {};
}

}  // namespace inventory
