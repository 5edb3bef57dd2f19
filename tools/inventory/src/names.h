// Names of the enumerated values that a person reads most, after the DMTF
// SMBIOS standard.  A value the standard does not name (or names only in a
// range this tool does not know) has no name: callers show the number.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "layouts.h"

namespace inventory {

// One part of a field's meaning: a field can pack several (the chassis
// type and its lock bit; the cache configuration word).
struct NamePart {
    const char *label;   // "Location"
    uint32_t value;      // the bits of this part, shifted down
    const char *name;    // "Internal"; nullptr when the value has no name
};

// What dmidecode prints for a code the SMBIOS standard gives no name.
inline constexpr char kDmidecodeUnnamed[] = "<OUT OF SPEC>";

// name, or dmidecode's word for a code without one.
inline const char *OrUnnamed(const char *name) { return name ? name : kDmidecodeUnnamed; }

// The name of code in a table of names for first, first + 1, ...; nullptr
// outside it.
template <size_t N>
const char *FromRange(const char *const (&names)[N], uint32_t first, uint32_t code) {
    if (code < first || code - first >= N) return nullptr;
    return names[code - first];
}

// The parts of a field's value; empty for Naming::kNone.
std::vector<NamePart> NameValue(Naming naming, uint32_t value);

const char *ChassisTypeName(uint8_t type);          // bits 0-6 of the Type byte
const char *ProcessorTypeName(uint8_t code);
const char *ProcessorUpgradeName(uint8_t code);
const char *ProcessorFamilyName(uint8_t code);     // 0xBE and 0xFE: see keywords.h
const char *CacheLocationName(uint32_t location);   // bits 5-6 of the configuration
const char *CacheOperationalModeName(uint32_t mode);  // bits 8-9
const char *ConnectorTypeName(uint8_t code);
const char *PortTypeName(uint8_t code);
const char *SlotTypeName(uint8_t code);
const char *SlotDataBusWidthName(uint8_t code);
const char *SlotCurrentUsageName(uint8_t code);
const char *SlotLengthName(uint8_t code);
const char *OnboardDeviceTypeName(uint8_t type);    // bits 0-6 of the Device Type

}  // namespace inventory
