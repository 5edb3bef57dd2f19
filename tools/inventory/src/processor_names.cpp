// Names of the values of processors and their caches (types 4 and 7), with
// dmidecode's wording so that -s processor-family prints what it does.
#include "processor_names.h"

#include <algorithm>
#include <iterator>

#include "names.h"

namespace inventory {
namespace {

const char *const kProcessorTypes[] = {
    "Other", "Unknown", "Central Processor", "Math Processor", "DSP Processor",
    "Video Processor"};  // 0x01-0x06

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

const char *const kCharacteristics[] = {"64-bit capable",          "Multi-Core",
                                        "Hardware Thread",         "Execute Protection",
                                        "Enhanced Virtualization", "Power/Performance Control",
                                        "128-bit Capable",         "Arm64 SoC ID"};

const char *const kCacheLocations[] = {"Internal", "External", nullptr, "Unknown"};

const char *const kCacheModes[] = {"Write Through", "Write Back",
                                   "Varies With Memory Address", "Unknown"};

const char *const kCacheLevels[] = {"Level 1", "Level 2", "Level 3", "Level 4",
                                    "Level 5", "Level 6", "Level 7", "Level 8"};

// A name for one code, in a table sorted by code; a code not in it has none.
template <typename Code>
struct Named {
    Code code;
    const char *name;
};

// The Processor Family byte.
const Named<uint8_t> kFamilies[] = {
    {0x01, "Other"}, {0x02, "Unknown"}, {0x03, "8086"}, {0x04, "80286"}, {0x05, "80386"},
    {0x06, "80486"}, {0x07, "8087"}, {0x08, "80287"}, {0x09, "80387"}, {0x0A, "80487"},
    {0x0B, "Pentium"}, {0x0C, "Pentium Pro"}, {0x0D, "Pentium II"}, {0x0E, "Pentium MMX"},
    {0x0F, "Celeron"}, {0x10, "Pentium II Xeon"}, {0x11, "Pentium III"}, {0x12, "M1"}, {0x13, "M2"},
    {0x14, "Celeron M"}, {0x15, "Pentium 4 HT"}, {0x18, "Duron"}, {0x19, "K5"}, {0x1A, "K6"},
    {0x1B, "K6-2"}, {0x1C, "K6-3"}, {0x1D, "Athlon"}, {0x1E, "AMD29000"}, {0x1F, "K6-2+"},
    {0x20, "Power PC"}, {0x21, "Power PC 601"}, {0x22, "Power PC 603"}, {0x23, "Power PC 603+"},
    {0x24, "Power PC 604"}, {0x25, "Power PC 620"}, {0x26, "Power PC x704"}, {0x27, "Power PC 750"},
    {0x28, "Core Duo"}, {0x29, "Core Duo Mobile"}, {0x2A, "Core Solo Mobile"}, {0x2B, "Atom"},
    {0x2C, "Core M"}, {0x2D, "Core m3"}, {0x2E, "Core m5"}, {0x2F, "Core m7"}, {0x30, "Alpha"},
    {0x31, "Alpha 21064"}, {0x32, "Alpha 21066"}, {0x33, "Alpha 21164"}, {0x34, "Alpha 21164PC"},
    {0x35, "Alpha 21164a"}, {0x36, "Alpha 21264"}, {0x37, "Alpha 21364"},
    {0x38, "Turion II Ultra Dual-Core Mobile M"}, {0x39, "Turion II Dual-Core Mobile M"},
    {0x3A, "Athlon II Dual-Core M"}, {0x3B, "Opteron 6100"}, {0x3C, "Opteron 4100"},
    {0x3D, "Opteron 6200"}, {0x3E, "Opteron 4200"}, {0x3F, "FX"}, {0x40, "MIPS"},
    {0x41, "MIPS R4000"}, {0x42, "MIPS R4200"}, {0x43, "MIPS R4400"}, {0x44, "MIPS R4600"},
    {0x45, "MIPS R10000"}, {0x46, "C-Series"}, {0x47, "E-Series"}, {0x48, "A-Series"},
    {0x49, "G-Series"}, {0x4A, "Z-Series"}, {0x4B, "R-Series"}, {0x4C, "Opteron 4300"},
    {0x4D, "Opteron 6300"}, {0x4E, "Opteron 3300"}, {0x4F, "FirePro"}, {0x50, "SPARC"},
    {0x51, "SuperSPARC"}, {0x52, "MicroSPARC II"}, {0x53, "MicroSPARC IIep"}, {0x54, "UltraSPARC"},
    {0x55, "UltraSPARC II"}, {0x56, "UltraSPARC IIi"}, {0x57, "UltraSPARC III"},
    {0x58, "UltraSPARC IIIi"}, {0x60, "68040"}, {0x61, "68xxx"}, {0x62, "68000"}, {0x63, "68010"},
    {0x64, "68020"}, {0x65, "68030"}, {0x66, "Athlon X4"}, {0x67, "Opteron X1000"},
    {0x68, "Opteron X2000"}, {0x69, "Opteron A-Series"}, {0x6A, "Opteron X3000"}, {0x6B, "Zen"},
    {0x70, "Hobbit"}, {0x78, "Crusoe TM5000"}, {0x79, "Crusoe TM3000"}, {0x7A, "Efficeon TM8000"},
    {0x80, "Weitek"}, {0x82, "Itanium"}, {0x83, "Athlon 64"}, {0x84, "Opteron"}, {0x85, "Sempron"},
    {0x86, "Turion 64"}, {0x87, "Dual-Core Opteron"}, {0x88, "Athlon 64 X2"},
    {0x89, "Turion 64 X2"}, {0x8A, "Quad-Core Opteron"}, {0x8B, "Third-Generation Opteron"},
    {0x8C, "Phenom FX"}, {0x8D, "Phenom X4"}, {0x8E, "Phenom X2"}, {0x8F, "Athlon X2"},
    {0x90, "PA-RISC"}, {0x91, "PA-RISC 8500"}, {0x92, "PA-RISC 8000"}, {0x93, "PA-RISC 7300LC"},
    {0x94, "PA-RISC 7200"}, {0x95, "PA-RISC 7100LC"}, {0x96, "PA-RISC 7100"}, {0xA0, "V30"},
    {0xA1, "Quad-Core Xeon 3200"}, {0xA2, "Dual-Core Xeon 3000"}, {0xA3, "Quad-Core Xeon 5300"},
    {0xA4, "Dual-Core Xeon 5100"}, {0xA5, "Dual-Core Xeon 5000"}, {0xA6, "Dual-Core Xeon LV"},
    {0xA7, "Dual-Core Xeon ULV"}, {0xA8, "Dual-Core Xeon 7100"}, {0xA9, "Quad-Core Xeon 5400"},
    {0xAA, "Quad-Core Xeon"}, {0xAB, "Dual-Core Xeon 5200"}, {0xAC, "Dual-Core Xeon 7200"},
    {0xAD, "Quad-Core Xeon 7300"}, {0xAE, "Quad-Core Xeon 7400"}, {0xAF, "Multi-Core Xeon 7400"},
    {0xB0, "Pentium III Xeon"}, {0xB1, "Pentium III Speedstep"}, {0xB2, "Pentium 4"},
    {0xB3, "Xeon"}, {0xB4, "AS400"}, {0xB5, "Xeon MP"}, {0xB6, "Athlon XP"}, {0xB7, "Athlon MP"},
    {0xB8, "Itanium 2"}, {0xB9, "Pentium M"}, {0xBA, "Celeron D"}, {0xBB, "Pentium D"},
    {0xBC, "Pentium EE"}, {0xBD, "Core Solo"}, {0xBE, "Core 2 or K7"}, {0xBF, "Core 2 Duo"},
    {0xC0, "Core 2 Solo"}, {0xC1, "Core 2 Extreme"}, {0xC2, "Core 2 Quad"},
    {0xC3, "Core 2 Extreme Mobile"}, {0xC4, "Core 2 Duo Mobile"}, {0xC5, "Core 2 Solo Mobile"},
    {0xC6, "Core i7"}, {0xC7, "Dual-Core Celeron"}, {0xC8, "IBM390"}, {0xC9, "G4"}, {0xCA, "G5"},
    {0xCB, "ESA/390 G6"}, {0xCC, "z/Architecture"}, {0xCD, "Core i5"}, {0xCE, "Core i3"},
    {0xCF, "Core i9"}, {0xD2, "C7-M"}, {0xD3, "C7-D"}, {0xD4, "C7"}, {0xD5, "Eden"},
    {0xD6, "Multi-Core Xeon"}, {0xD7, "Dual-Core Xeon 3xxx"}, {0xD8, "Quad-Core Xeon 3xxx"},
    {0xD9, "Nano"}, {0xDA, "Dual-Core Xeon 5xxx"}, {0xDB, "Quad-Core Xeon 5xxx"},
    {0xDD, "Dual-Core Xeon 7xxx"}, {0xDE, "Quad-Core Xeon 7xxx"}, {0xDF, "Multi-Core Xeon 7xxx"},
    {0xE0, "Multi-Core Xeon 3400"}, {0xE4, "Opteron 3000"}, {0xE5, "Sempron II"},
    {0xE6, "Embedded Opteron Quad-Core"}, {0xE7, "Phenom Triple-Core"},
    {0xE8, "Turion Ultra Dual-Core Mobile"}, {0xE9, "Turion Dual-Core Mobile"},
    {0xEA, "Athlon Dual-Core"}, {0xEB, "Sempron SI"}, {0xEC, "Phenom II"}, {0xED, "Athlon II"},
    {0xEE, "Six-Core Opteron"}, {0xEF, "Sempron M"}, {0xFA, "i860"}, {0xFB, "i960"},
};

// Processor Family 2 codes above 0xFF (those up to 0xFF share the byte's names).
const Named<uint16_t> kFamilies2[] = {
    {0x100, "ARMv7"}, {0x101, "ARMv8"}, {0x102, "ARMv9"}, {0x104, "SH-3"}, {0x105, "SH-4"},
    {0x118, "ARM"}, {0x119, "StrongARM"}, {0x12C, "6x86"}, {0x12D, "MediaGX"}, {0x12E, "MII"},
    {0x140, "WinChip"}, {0x15E, "DSP"}, {0x1F4, "Video Processor"}, {0x200, "RV32"}, {0x201, "RV64"},
    {0x202, "RV128"}, {0x258, "LoongArch"}, {0x259, "Loongson 1"}, {0x25A, "Loongson 2"},
    {0x25B, "Loongson 3"}, {0x25C, "Loongson 2K"}, {0x25D, "Loongson 3A"}, {0x25E, "Loongson 3B"},
    {0x25F, "Loongson 3C"}, {0x260, "Loongson 3D"}, {0x261, "Loongson 3E"}, {0x262, "Dual-Core Loongson 2K"},
    {0x26C, "Quad-Core Loongson 3A"}, {0x26D, "Multi-Core Loongson 3A"}, {0x26E, "Quad-Core Loongson 3B"},
    {0x26F, "Multi-Core Loongson 3B"}, {0x270, "Multi-Core Loongson 3C"}, {0x271, "Multi-Core Loongson 3D"},
};

template <typename Code, size_t N>
const char *Lookup(const Named<Code> (&table)[N], Code code) {
    const Named<Code> *end = std::end(table);
    const Named<Code> *it = std::lower_bound(std::begin(table), end, code,
                                             [](const Named<Code> &e, Code c) { return e.code < c; });
    return it != end && it->code == code ? it->name : nullptr;
}

}  // namespace

const char *ProcessorTypeName(uint8_t code) { return FromRange(kProcessorTypes, 0x01, code); }
const char *ProcessorUpgradeName(uint8_t code) { return FromRange(kProcessorUpgrades, 0x01, code); }
const char *ProcessorFamilyName(uint8_t code) { return Lookup(kFamilies, code); }

const char *ProcessorFamily2Name(uint16_t code) {
    if (code <= 0xFF) return ProcessorFamilyName(static_cast<uint8_t>(code));
    return Lookup(kFamilies2, code);
}

std::string ProcessorCharacteristicsText(uint16_t bits, const char *separator) {
    return BitList(kCharacteristics, 2, bits, separator);
}
const char *ProcessorCharacteristicsBit(unsigned bit) { return FromRange(kCharacteristics, 2, bit); }

const char *CacheLevelName(uint32_t level) { return FromRange(kCacheLevels, 0, level); }
const char *CacheLocationName(uint32_t location) { return FromRange(kCacheLocations, 0, location); }
const char *CacheOperationalModeName(uint32_t mode) { return FromRange(kCacheModes, 0, mode); }

}  // namespace inventory
