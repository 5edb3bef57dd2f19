// The record layouts of QUORVIX.dll as the inventory tool reads them: one
// table per query code, each field with its place in the record and in the
// SMBIOS structure it was copied from.  Reading and both reports are driven
// by these tables, which are made from the library's own field lists
// (src/decode/record_fields.h), so a layout is written down once.
#pragma once

#include <cstdint>
#include <vector>

#include "decode/record_fields.h"

namespace inventory {

enum class FieldKind {
    kInteger,       // 1, 2 or 4 bytes, little-endian
    kBytes,         // a fixed run of bytes, shown in hex
    kChars,         // a fixed run of characters (the "_DMI_" anchor)
    kString,        // 32-bit string reference, 0 for none
    kTableAddress,  // 32-bit address, not followed (the entry point's table address)
    kExtension,     // 32-bit address of Length - 18 bytes, or 0 (BIOS Characteristics extension)
    kHandleArray,   // 32-bit address of (Length - 15) / 2 16-bit handles
    kStringArray,   // 32-bit address of Count string references (Count at record byte 4)
};

// Which list of names explains a field's value (names.h).
using Naming = quorvix::ValueNames;

struct FieldLayout {
    const char *name;          // after the SMBIOS standard
    uint8_t record_offset;
    uint8_t size;              // bytes in the record
    int structure_offset;      // where the structure holds it; -1: not from the structure
    FieldKind kind;
    Naming naming;
};

struct RecordLayout {
    uint32_t code;             // query code
    int type;                  // structure type, -1 for the entry point
    const char *record_name;   // "BiosRecord"
    const char *structure_name;  // "BIOS Information"
    uint32_t size;
    int link_offset;           // -1: no link (entry point)
    std::vector<FieldLayout> fields;
};

// Layout of query code 1 to 17, 0x100, 0x104, 0x110, 0x111, 0x113 and
// 0x200 + T (the StructureRecord of type T); nullptr for any other code.
const RecordLayout *LayoutForCode(uint32_t code);

// Number of handles in a MemoryControllerRecord's array, from its Length.
uint32_t HandleCount(uint8_t length);

// Number of BIOS Characteristics extension bytes, from a BiosRecord's Length.
uint32_t ExtensionCount(uint8_t length);

}  // namespace inventory
