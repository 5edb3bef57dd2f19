// -s KEYWORD: one value of every structure of a type, printed as dmidecode
// -s prints it, taken from the records the library delivered.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

#include "inventory.h"

namespace inventory {

enum class KeywordValue { kString, kChassisType, kProcessorFamily, kFrequency };

struct Keyword {
    const char *name;        // dmidecode's keyword, "bios-vendor"
    int type;                // structure type
    int offset;              // the field's offset in the structure, as dmidecode reads it
    KeywordValue value;
};

// nullptr for a keyword the tool does not answer.
const Keyword *FindKeyword(const std::string &name);

// Every keyword, joined by separator.
std::string KeywordList(const char *separator);

// One line per record of the keyword's type whose structure holds the field
// (dmidecode prints nothing for a structure too short for it).
void WriteKeyword(const Inventory &inv, const Keyword &keyword, std::ostream &out);

// dmidecode's text of a processor family byte.  manufacturer settles the
// shared code 0xBE (and 0x30 under SMBIOS 2.0); 0xFE names Processor Family
// 2, which the record does not hold.
std::string ProcessorFamilyText(uint8_t family, uint8_t length, const std::string &manufacturer,
                                uint8_t bcd_revision);

}  // namespace inventory
