// Names of the values of types 16, 17 and 19, of type 4's later fields and
// of the library's own codes (code 0x100), with dmidecode's wording.  A
// value without a name gives nullptr; a bit list without a set bit "None".
#pragma once

#include <cstdint>
#include <string>

#include "names.h"

namespace inventory {

const char *MemoryArrayLocationName(uint8_t code);
const char *MemoryArrayUseName(uint8_t code);
const char *MemoryErrorCorrectionName(uint8_t code);
const char *MemoryFormFactorName(uint8_t code);
const char *MemoryTypeName(uint8_t code);
const char *MemoryTechnologyName(uint8_t code);
const char *TableSourceName(uint8_t code);   // VexoTableSource
const char *TableStatusName(uint8_t code);   // VexoTableStatus
const char *ProcessorFamily2Name(uint16_t code);

// Bits 1 to 15 of the Type Detail, bits 1 to 5 of the Operating Mode
// Capability, bits 2 to 9 of the Processor Characteristics, by name.
std::string MemoryTypeDetailText(uint16_t bits);
std::string OperatingModeText(uint16_t bits);
std::string ProcessorCharacteristicsText(uint16_t bits, const char *separator);
// The name of one of those bits; nullptr for a bit without one.
const char *MemoryTypeDetailBit(unsigned bit);
const char *OperatingModeBit(unsigned bit);
const char *ProcessorCharacteristicsBit(unsigned bit);

}  // namespace inventory
