// -s KEYWORD: one value of every structure of a type, printed as dmidecode
// -s prints it, taken from the records the library delivered.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

#include "inventory.h"

namespace inventory {

// How a keyword's value is printed.  The first four come from the typed
// records of codes 2 to 17; the others from the structure's StructureRecord
// (the fields those records do not hold).
enum class KeywordValue {
    kString, kChassisType, kProcessorFamily, kFrequency,
    kStructureString,  // a string of the structure itself ("<BAD INDEX>" beyond its strings)
    kRevision,         // two bytes "major.minor"; nothing when either is 0xFF
    kUuid,             // 16 bytes, byte order by the SMBIOS version
};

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

// One line per structure of the keyword's type that holds the field
// (dmidecode prints nothing for a structure too short for it), up to the
// first end-of-table structure (type 127), where dmidecode stops.
void WriteKeyword(const Inventory &inv, const Keyword &keyword, std::ostream &out);

// dmidecode's text of a processor family byte.  manufacturer settles the
// shared code 0xBE (and 0x30 under SMBIOS 2.0); 0xFE names Processor Family
// 2, which the record does not hold.
// family2: Processor Family 2, read where family is 0xFE and the structure
// holds it (length 0x2A or more).  version: as DmidecodeVersion gives it.
std::string ProcessorFamilyText(uint8_t family, uint8_t length, const std::string &manufacturer,
                                uint16_t version, uint16_t family2);

}  // namespace inventory
