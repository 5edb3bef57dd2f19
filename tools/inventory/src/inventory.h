// What the tool read from QUORVIX.dll: every record of every query code,
// with the strings and arrays it refers to copied out of the library.  A
// record is read and shown through the library's own description of it
// (src/decode/record_fields.h): its fields, their places and their kinds.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "decode/record_fields.h"
#include "table_walk.h"

namespace inventory {

using quorvix::FieldKind;
using quorvix::FieldSpec;
using quorvix::RecordSpec;

// The fields of a record's description, in order.
struct FieldList {
    const FieldSpec *first;
    size_t count;
    const FieldSpec *begin() const { return first; }
    const FieldSpec *end() const { return first + count; }
    size_t size() const { return count; }
    const FieldSpec &operator[](size_t i) const { return first[i]; }
};
inline FieldList FieldsOf(const RecordSpec &record) { return {record.fields, record.field_count}; }

// The field of record copied from structure offset (never one of the
// header's), with its index into *index; nullptr when the record has none.
const FieldSpec *FieldFrom(const RecordSpec &record, int structure_offset, size_t *index);

// A string the library referred to: its address and its bytes up to the NUL.
struct StringValue {
    uint32_t address = 0;
    std::string bytes;
    bool complete = true;   // false: unreadable memory or no NUL within the limit
};

// What one field refers to, beyond its own bytes.
struct Referent {
    std::optional<StringValue> string;          // kString, when the reference is not 0
    std::vector<uint8_t> extension;             // kBiosExtension
    std::vector<uint16_t> handles;              // kHandleArray
    std::vector<std::optional<StringValue>> strings;  // kStringArray; nullopt for a 0 entry
    bool readable = true;                       // false: the array could not be read
};

enum class Source {
    kQuery,         // delivered by VEXOIoControl into the tool's buffer
    kSecondBuffer,  // delivered by code 6 into the second buffer
    kLink,          // read at the address a previous record's link gave
};

struct Record {
    const RecordSpec *layout = nullptr;  // its description
    Source source = Source::kQuery;
    uint32_t address = 0;            // where the library holds it; 0 when not known
    std::vector<uint8_t> raw;        // the record's bytes as delivered or read
    std::vector<Referent> referents; // one per field of its description

    uint32_t Integer(const FieldSpec &field) const;  // little-endian, up to 4 bytes
    uint8_t Length() const { return raw.size() > 1 ? raw[1] : 0; }
    uint32_t Link() const;
};

// Code 0x100: which library answered, where it read the table, and why
// there is none when there is none.
struct LibraryInfo {
    uint8_t major = 0, minor = 0, patch = 0;
    uint8_t source = 0;                 // VexoTableSource
    uint8_t smbios_major = 0, smbios_minor = 0, smbios_docrev = 0;
    uint8_t status = 0;                 // VexoTableStatus
    uint32_t table_length = 0, table_address = 0, structure_count = 0;
    std::vector<uint8_t> raw;           // the record as delivered
};

// A StructureRecord (code 0x200 + type) and what it refers to.
struct StructureValue {
    Source source = Source::kQuery;
    uint32_t address = 0;               // where the library holds it; 0 for the head
    std::vector<uint8_t> raw;
    uint8_t type = 0, length = 0;
    uint16_t handle = 0;
    uint32_t formatted_address = 0;
    std::vector<uint8_t> formatted;     // Length bytes at formatted_address
    bool formatted_readable = true;
    uint32_t strings_address = 0;
    std::vector<std::optional<StringValue>> strings;  // nullopt for a 0 reference
    bool strings_readable = true;

    uint32_t Link() const;
};

// How the two ways of asking for processors compared.
struct ProcessorCheck {
    bool performed = false;
    bool second_buffer_filled = false;
    std::vector<std::string> problems;  // empty when both ways agree
};

struct Inventory {
    std::optional<Record> entry_point;
    std::optional<LibraryInfo> library;                  // code 0x100
    std::optional<Record> library_record;                // the same, as a record for the reports
    // The typed records beyond code 17 (quorvix::kDetailRecords), by code.
    std::map<uint32_t, std::vector<Record>> details;
    std::array<std::vector<StructureValue>, quorvix::kStructureTypeCount> structures;  // codes 0x200 + type

    std::array<std::vector<Record>, quorvix::kTypeRecordCount> by_type;  // codes 2 to 17
    ProcessorCheck processor_check;
    std::optional<TableWalk> table;                      // the table code 0x100 names, walked
    std::vector<std::string> warnings;  // unreadable links, cycles, short captures, ...
    std::bitset<256> shown = std::bitset<256>().set();  // the types the reports show (-t)
    bool selected = false;                            // -t was given

    size_t RecordCount() const;  // records of codes 2 to 17
};

// Keeps only the records of types (and no entry point: it is no structure
// type), and has the reports show only those types.
void SelectTypes(Inventory &inv, const std::bitset<256> &types);

// Little-endian value of size bytes (at most 4) at raw[offset].
uint32_t ReadLE(const std::vector<uint8_t> &raw, size_t offset, size_t size);

}  // namespace inventory
