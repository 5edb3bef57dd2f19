// Names of the values of types 16, 17 and 19 and of type 4's later fields,
// with dmidecode's wording, and of the library's own codes (0x100).
#include "memory_names.h"

#include <algorithm>
#include <iterator>

namespace inventory {
namespace {

// The names of the set bits from bit first on, joined by separator; "None"
// when none of them is set.
template <size_t N>
std::string BitList(const char *const (&names)[N], uint32_t first, uint32_t value, const char *separator) {
    // Name i belongs to bit first + i, so a set bit outside the table is passed over, and a value
    // with only such bits also ends as "None". With first 1 and a space as separator, 0x2080 has
    // bits 7 and 13 set and gives "Synchronous Registered (Buffered)".
    std::string out;
    // The separator goes in front of a name once out holds something, so it neither leads nor
    // trails. The shift stays within 32 bits because the callers' tables reach bit 15 at most.
    for (size_t i = 0; i < N; ++i)
        if (value & (1u << (first + i))) out += (out.empty() ? "" : separator) + std::string(names[i]);
    return out.empty() ? "None" : out;
}

// The position in the table is the code: entry 0 is 0x01 and "NuBus" is 0x0A. Inserting or
// removing an entry would rename every code after it.
const char *const kArrayLocations[] = {
    "Other", "Unknown", "System Board Or Motherboard", "ISA Add-on Card", "EISA Add-on Card",
    "PCI Add-on Card", "MCA Add-on Card", "PCMCIA Add-on Card", "Proprietary Add-on Card", "NuBus"};
// A second run of codes that starts at 0xA0, so the CXL card is 0xA4. It is a table of its own
// because 0x0B to 0x9F have no names.
const char *const kArrayLocationsA0[] = {"PC-98/C20 Add-on Card", "PC-98/C24 Add-on Card", "PC-98/E Add-on Card",
                                         "PC-98/Local Bus Add-on Card", "CXL Add-on Card"};
const char *const kArrayUses[] = {"Other", "Unknown", "System Memory", "Video Memory", "Flash Memory",
                                  "Non-volatile RAM", "Cache Memory"};
// "None" is the name of code 0x03 here, not the sign of a missing name, which is nullptr.
const char *const kErrorCorrections[] = {"Other", "Unknown", "None", "Parity", "Single-bit ECC",
                                         "Multi-bit ECC", "CRC"};
const char *const kFormFactors[] = {"Other", "Unknown", "SIMM", "SIP", "Chip", "DIP", "ZIP", "Proprietary Card",
                                    "DIMM", "TSOP", "Row Of Chips", "RIMM", "SODIMM", "SRIMM", "FB-DIMM", "Die"};
// The three "Reserved" entries hold the places of 0x15 to 0x17, which keeps DDR3 at 0x18 and DDR4
// at 0x1A.
const char *const kMemoryTypes[] = {
    "Other", "Unknown", "DRAM", "EDRAM", "VRAM", "SRAM", "RAM", "ROM", "Flash", "EEPROM", "FEPROM", "EPROM",
    "CDRAM", "3DRAM", "SDRAM", "SGRAM", "RDRAM", "DDR", "DDR2", "DDR2 FB-DIMM", "Reserved", "Reserved",
    "Reserved", "DDR3", "FBD2", "DDR4", "LPDDR", "LPDDR2", "LPDDR3", "LPDDR4", "Logical non-volatile device",
    "HBM", "HBM2", "DDR5", "LPDDR5", "HBM3"};
// Indexed by bit, not by code: entry 0 is bit 1, and the fifteen names end at bit 15, the top of
// the 16-bit field.
const char *const kTypeDetails[] = {
    "Other", "Unknown", "Fast-paged", "Static Column", "Pseudo-static", "RAMBus", "Synchronous", "CMOS", "EDO",
    "Window DRAM", "Cache DRAM", "Non-Volatile", "Registered (Buffered)", "Unbuffered (Unregistered)", "LRDIMM"};
const char *const kTechnologies[] = {"Other", "Unknown", "DRAM", "NVDIMM-N", "NVDIMM-F", "NVDIMM-P",
                                     "Intel Optane DC persistent memory"};
const char *const kOperatingModes[] = {"Other", "Unknown", "Volatile memory", "Byte-accessible persistent memory",
                                       "Block-accessible persistent memory"};
// Entry 0 is bit 2, so 0x000C stands for "64-bit capable" and "Multi-Core".
const char *const kCharacteristics[] = {"64-bit capable",          "Multi-Core",
                                        "Hardware Thread",         "Execute Protection",
                                        "Enhanced Virtualization", "Power/Performance Control",
                                        "128-bit Capable",         "Arm64 SoC ID"};
const char *const kSources[] = {"firmware-table service", "BIOS area"};
// Counted from 0, unlike the tables above, because status 0 is itself a result: a table was read.
const char *const kStatuses[] = {"a table was read",
                                 "the companion could not map the BIOS area",
                                 "no entry point was found in the BIOS area",
                                 "the companion could not map the table",
                                 "the firmware-table service gave no table",
                                 "no memory for the table's buffer"};

// Code and name are paired because these codes have wide gaps, such as 0x15E to 0x1F4. The entries
// must stay in ascending order of code, as ProcessorFamily2Name finds them by binary search.
struct Family2 {
    uint16_t code;
    const char *name;
};
// Processor Family 2 codes above 0xFF (those up to 0xFF share the byte's names).
const Family2 kFamilies2[] = {
    {0x100, "ARMv7"}, {0x101, "ARMv8"}, {0x102, "ARMv9"}, {0x104, "SH-3"}, {0x105, "SH-4"},
    {0x118, "ARM"}, {0x119, "StrongARM"}, {0x12C, "6x86"}, {0x12D, "MediaGX"}, {0x12E, "MII"},
    {0x140, "WinChip"}, {0x15E, "DSP"}, {0x1F4, "Video Processor"}, {0x200, "RV32"}, {0x201, "RV64"},
    {0x202, "RV128"}, {0x258, "LoongArch"}, {0x259, "Loongson 1"}, {0x25A, "Loongson 2"},
    {0x25B, "Loongson 3"}, {0x25C, "Loongson 2K"}, {0x25D, "Loongson 3A"}, {0x25E, "Loongson 3B"},
    {0x25F, "Loongson 3C"}, {0x260, "Loongson 3D"}, {0x261, "Loongson 3E"}, {0x262, "Dual-Core Loongson 2K"},
    {0x26C, "Quad-Core Loongson 3A"}, {0x26D, "Multi-Core Loongson 3A"}, {0x26E, "Quad-Core Loongson 3B"},
    {0x26F, "Multi-Core Loongson 3B"}, {0x270, "Multi-Core Loongson 3C"}, {0x271, "Multi-Core Loongson 3D"},
};

}  // namespace

// Both runs are tried in turn; a code between them, such as 0x0B, misses the first and lies below
// the second, so the result is nullptr.
const char *MemoryArrayLocationName(uint8_t code) {
    const char *name = FromRange(kArrayLocations, 0x01, code);
    return name ? name : FromRange(kArrayLocationsA0, 0xA0, code);
}
const char *MemoryArrayUseName(uint8_t code) { return FromRange(kArrayUses, 0x01, code); }
const char *MemoryErrorCorrectionName(uint8_t code) { return FromRange(kErrorCorrections, 0x01, code); }
const char *MemoryFormFactorName(uint8_t code) { return FromRange(kFormFactors, 0x01, code); }
const char *MemoryTypeName(uint8_t code) { return FromRange(kMemoryTypes, 0x01, code); }
const char *MemoryTechnologyName(uint8_t code) { return FromRange(kTechnologies, 0x01, code); }
const char *TableSourceName(uint8_t code) { return FromRange(kSources, 0x01, code); }
const char *TableStatusName(uint8_t code) { return FromRange(kStatuses, 0x00, code); }

// The lookup starts at bit 1, so bit 0 adds nothing to the text.
std::string MemoryTypeDetailText(uint16_t bits) { return BitList(kTypeDetails, 1, bits, " "); }
std::string OperatingModeText(uint16_t bits) { return BitList(kOperatingModes, 1, bits, " "); }
std::string ProcessorCharacteristicsText(uint16_t bits, const char *separator) {
    return BitList(kCharacteristics, 2, bits, separator);
}

// These take a bit's number, not its mask: 7 gives "Synchronous", while 0 lies below the first
// named bit and gives nullptr.
const char *MemoryTypeDetailBit(unsigned bit) { return FromRange(kTypeDetails, 1, bit); }
const char *OperatingModeBit(unsigned bit) { return FromRange(kOperatingModes, 1, bit); }
const char *ProcessorCharacteristicsBit(unsigned bit) { return FromRange(kCharacteristics, 2, bit); }

const char *ProcessorFamily2Name(uint16_t code) {
    // Up to 0xFF the cast loses nothing, and the one-byte family table answers.
    if (code <= 0xFF) return ProcessorFamilyName(static_cast<uint8_t>(code));
    const auto *end = std::end(kFamilies2);
    // Finds the first entry whose code is not below the one asked for, which need not be a match:
    // 0x103 lands on 0x104.
    const auto *it = std::lower_bound(std::begin(kFamilies2), end, code,
                                      [](const Family2 &f, uint16_t c) { return f.code < c; });
    // The end test must come first, since a code above 0x271 leaves nothing to read; the equality
    // test then turns a near miss into nullptr.
    return it != end && it->code == code ? it->name : nullptr;
}

}  // namespace inventory
