// Synthetic structure tables for the benchmark, and the dump-file helpers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace bench {

// Small structures of types 0 to 15 in turn (each in its oldest layout, with
// short strings where the type has any), as many as fit in max_bytes, then
// an end-of-table structure when it still fits.
std::vector<uint8_t> MixedTable(uint32_t max_bytes);

// count structures of one type (4 or 7 in the benchmark), same templates.
std::vector<uint8_t> OneTypeTable(uint8_t type, uint32_t count);

// Number of structures in a table (by the end-of-structure rule).
uint32_t CountStructures(const std::vector<uint8_t> &table);

// A file read whole; empty when it cannot be read.
std::vector<uint8_t> ReadFile(const std::string &path);
bool WriteFile(const std::string &path, const std::vector<uint8_t> &bytes);

// A dmidecode dump (the "_SM_" entry point at offset 0, "_DMI_" at 0x10 naming
// the table's offset in the file).  Returns false when the file is no such dump.
bool TableInDump(const std::vector<uint8_t> &dump, uint32_t *offset, uint32_t *length);

// The same dump with the "_DMI_" table length set to 0 and its checksum
// fixed (the "_SM_" checksum stays right, because the "_DMI_" part still
// sums to 0).
bool ZeroTableLength(std::vector<uint8_t> *dump);

}  // namespace bench
