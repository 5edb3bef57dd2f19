// Names of the values of memory arrays, devices and mapped addresses
// (types 16, 17 and 19), with dmidecode's wording.  A value without a name
// gives nullptr; a bit list without a set bit "None".
#pragma once

#include <cstdint>
#include <string>

namespace inventory {

const char *MemoryArrayLocationName(uint8_t code);
const char *MemoryArrayUseName(uint8_t code);
const char *MemoryErrorCorrectionName(uint8_t code);
const char *MemoryFormFactorName(uint8_t code);
const char *MemoryTypeName(uint8_t code);
const char *MemoryTechnologyName(uint8_t code);

// Bits 1 to 15 of the Type Detail and bits 1 to 5 of the Operating Mode
// Capability by name; the name of one of those bits.
std::string MemoryTypeDetailText(uint16_t bits);
std::string OperatingModeText(uint16_t bits);
const char *MemoryTypeDetailBit(unsigned bit);
const char *OperatingModeBit(unsigned bit);

}  // namespace inventory
