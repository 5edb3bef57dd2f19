#include "memory_names.h"

#include "names.h"

namespace inventory {
namespace {

const char *const kArrayLocations[] = {
    "Other", "Unknown", "System Board Or Motherboard", "ISA Add-on Card", "EISA Add-on Card",
    "PCI Add-on Card", "MCA Add-on Card", "PCMCIA Add-on Card", "Proprietary Add-on Card", "NuBus"};
const char *const kArrayLocationsA0[] = {"PC-98/C20 Add-on Card", "PC-98/C24 Add-on Card", "PC-98/E Add-on Card",
                                         "PC-98/Local Bus Add-on Card", "CXL Add-on Card"};
const char *const kArrayUses[] = {"Other", "Unknown", "System Memory", "Video Memory", "Flash Memory",
                                  "Non-volatile RAM", "Cache Memory"};
const char *const kErrorCorrections[] = {"Other", "Unknown", "None", "Parity", "Single-bit ECC",
                                         "Multi-bit ECC", "CRC"};
const char *const kFormFactors[] = {"Other", "Unknown", "SIMM", "SIP", "Chip", "DIP", "ZIP", "Proprietary Card",
                                    "DIMM", "TSOP", "Row Of Chips", "RIMM", "SODIMM", "SRIMM", "FB-DIMM", "Die"};
const char *const kMemoryTypes[] = {
    "Other", "Unknown", "DRAM", "EDRAM", "VRAM", "SRAM", "RAM", "ROM", "Flash", "EEPROM", "FEPROM", "EPROM",
    "CDRAM", "3DRAM", "SDRAM", "SGRAM", "RDRAM", "DDR", "DDR2", "DDR2 FB-DIMM", "Reserved", "Reserved",
    "Reserved", "DDR3", "FBD2", "DDR4", "LPDDR", "LPDDR2", "LPDDR3", "LPDDR4", "Logical non-volatile device",
    "HBM", "HBM2", "DDR5", "LPDDR5", "HBM3"};
const char *const kTypeDetails[] = {
    "Other", "Unknown", "Fast-paged", "Static Column", "Pseudo-static", "RAMBus", "Synchronous", "CMOS", "EDO",
    "Window DRAM", "Cache DRAM", "Non-Volatile", "Registered (Buffered)", "Unbuffered (Unregistered)", "LRDIMM"};
const char *const kTechnologies[] = {"Other", "Unknown", "DRAM", "NVDIMM-N", "NVDIMM-F", "NVDIMM-P",
                                     "Intel Optane DC persistent memory"};
const char *const kOperatingModes[] = {"Other", "Unknown", "Volatile memory", "Byte-accessible persistent memory",
                                       "Block-accessible persistent memory"};

}  // namespace

const char *MemoryArrayLocationName(uint8_t code) {
    const char *name = FromRange(kArrayLocations, 0x01, code);
    return name ? name : FromRange(kArrayLocationsA0, 0xA0, code);
}
const char *MemoryArrayUseName(uint8_t code) { return FromRange(kArrayUses, 0x01, code); }
const char *MemoryErrorCorrectionName(uint8_t code) { return FromRange(kErrorCorrections, 0x01, code); }
const char *MemoryFormFactorName(uint8_t code) { return FromRange(kFormFactors, 0x01, code); }
const char *MemoryTypeName(uint8_t code) { return FromRange(kMemoryTypes, 0x01, code); }
const char *MemoryTechnologyName(uint8_t code) { return FromRange(kTechnologies, 0x01, code); }

std::string MemoryTypeDetailText(uint16_t bits) { return BitList(kTypeDetails, 1, bits, " "); }
std::string OperatingModeText(uint16_t bits) { return BitList(kOperatingModes, 1, bits, " "); }

const char *MemoryTypeDetailBit(unsigned bit) { return FromRange(kTypeDetails, 1, bit); }
const char *OperatingModeBit(unsigned bit) { return FromRange(kOperatingModes, 1, bit); }

}  // namespace inventory
