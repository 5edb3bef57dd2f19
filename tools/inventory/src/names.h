// What the tool shows for an enumerated value, after the DMTF SMBIOS
// standard with dmidecode's wording: the helpers every list of names uses,
// and the names of a field's value by the list its field names
// (quorvix::ValueNames).  The lists themselves are by subject:
// system_names.h, processor_names.h, memory_names.h, port_slot_names.h and
// library_names.h.  A value the standard does not name (or names only in a
// range this tool does not know) has no name: callers show the number.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "decode/record_fields.h"

namespace inventory {

// Which list of names explains a field's value.
using Naming = quorvix::ValueNames;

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

// The names of the set bits from bit first on, joined by separator; "None"
// when none of them is set.
template <size_t N>
std::string BitList(const char *const (&names)[N], uint32_t first, uint32_t value, const char *separator) {
    std::string out;
    for (size_t i = 0; i < N; ++i)
        if (value & (1u << (first + i))) out += (out.empty() ? "" : separator) + std::string(names[i]);
    return out.empty() ? "None" : out;
}

// The parts of a field's value; empty for Naming::kNone.
std::vector<NamePart> NameValue(Naming naming, uint32_t value);

}  // namespace inventory
