// What dmidecode prints for the records of types 4 (its later fields), 16,
// 17 and 19, and the values the summary and -s share with it: sizes in
// kB/MB/GB, speeds in MT/s, the UUID, the SMBIOS version it decodes by.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "inventory.h"

namespace inventory {

// "Label: value", or a list: "Label:" and one item a line below it.
struct DmiLine {
    std::string label;
    std::string value;
    std::vector<std::string> items;
    bool list = false;
};

// The SMBIOS version dmidecode decodes by (major << 8 | minor), from code
// 0x100, with its fix-ups: 2.31 and 2.33 are read as 2.3, 2.51 as 2.6.
// Without code 0x100, from the entry point's BCD revision.  A version not
// known (major 0: a bare table, a service answer of 0.0) reads as 2.6, the
// rule of every table since.
uint16_t DmidecodeVersion(const Inventory &inv);
// The warning that a table's version is not known and which rule is taken;
// "" when it is known or no table was read.
std::string UnknownVersionWarning(const Inventory &inv);

// The StructureRecord of the structure a record (of inv's lists) was made
// from, or nullptr.  Every list holds one record per structure of its type
// in table order, so the record's place in its list is the structure's
// place among the StructureRecords of its type (handles need not be unique).
const StructureValue *StructureOf(const Inventory &inv, const Record &record);
// The code 0x104 record of a processor record of code 6, or nullptr.
const Record *DetailOf(const Inventory &inv, const Record &cpu);

// Whether the tool has dmidecode's lines for the records of a typed code
// beyond code 17; the text report shows the structures of a type it has
// none for as bytes and strings.
bool HasDmidecodeLines(uint32_t code);
// dmidecode's lines for a record of such a code (none for another).
// structure: its StructureRecord, which tells "Not Specified" from
// "<BAD INDEX>" for a string the record holds no reference to.
std::vector<DmiLine> DmidecodeLines(const Record &record, const StructureValue *structure, uint16_t version);

// dmidecode's size of value units (shift 0: bytes, 1: kB), in the largest
// unit that shows it whole or with the next one below.
std::string MemorySizeText(uint64_t value, int shift);
// A memory device's Size line ("8 GB", "No Module Installed", "Unknown").
std::string DeviceSizeText(const Record &device);
// Its size in kB (the unit of its Size field at the finest); 0 for no
// module, nullopt for a module of unknown size (Size 0xFFFF).
std::optional<uint64_t> DeviceKilobytes(const Record &device);
// A memory device's Speed line ("2400 MT/s", "Unknown").
std::string DeviceSpeedText(const Record &device);
// The UUID at p (16 bytes) as dmidecode -s system-uuid prints it.
std::string UuidText(const uint8_t *p, uint16_t version);
// A string as dmidecode shows it: control bytes, DEL and bytes above 0x7F as '.'.
std::string DmidecodePrintable(const std::string &bytes);
// Field value at a structure offset of a record (0 when it holds no such field).
uint64_t FieldAt(const Record &record, int structure_offset);

}  // namespace inventory
