// Names of the values of processors (type 4 and its later fields) and of
// their caches (type 7), with dmidecode's wording.  A value without a name
// gives nullptr.
#pragma once

#include <cstdint>
#include <string>

namespace inventory {

const char *ProcessorTypeName(uint8_t code);
const char *ProcessorUpgradeName(uint8_t code);
const char *ProcessorFamilyName(uint8_t code);     // 0xBE and 0xFE: see keywords.h
const char *ProcessorFamily2Name(uint16_t code);   // up to 0xFF: the byte's names
// Bits 2 to 9 of the Processor Characteristics by name, joined by separator
// ("None" when none is set); the name of one of them.
std::string ProcessorCharacteristicsText(uint16_t bits, const char *separator);
const char *ProcessorCharacteristicsBit(unsigned bit);

const char *CacheLevelName(uint32_t level);         // bits 0-2 of the configuration
const char *CacheLocationName(uint32_t location);   // bits 5-6
const char *CacheOperationalModeName(uint32_t mode);  // bits 8-9

}  // namespace inventory
