// Code 0x100 and the StructureRecords (codes 0x200 + type), read through the
// one export like every other record; offsets and sizes from the header.
#include <cstddef>
#include <set>

#include "quorvix.h"
#include "reader.h"

namespace inventory {
namespace {

uint32_t At(const std::vector<uint8_t> &raw, size_t offset, size_t size) { return ReadLE(raw, offset, size); }

// Takes over the raw record and decodes it by the header's offsets. After the move everything is
// read from s.raw, as the parameter no longer holds the bytes. An address of 0 goes with a
// structure that came from a query and not from a link.
StructureValue MakeStructure(const LibraryAccess &library, Source source, uint32_t address,
                             std::vector<uint8_t> raw) {
    StructureValue s;
    s.source = source;
    s.address = address;
    s.raw = std::move(raw);
    s.type = static_cast<uint8_t>(At(s.raw, offsetof(StructureRecord, Type), 1));
    s.length = static_cast<uint8_t>(At(s.raw, offsetof(StructureRecord, Length), 1));
    s.handle = static_cast<uint16_t>(At(s.raw, offsetof(StructureRecord, Handle), 2));
    s.formatted_address = At(s.raw, offsetof(StructureRecord, Formatted), 4);
    // Length must be decoded before this line, since it sets how many bytes are read. A null
    // address is never read.
    s.formatted_readable = s.formatted_address != 0 && ReadBytes(library, s.formatted_address, s.length, s.formatted);
    // Drops whatever a failed read left behind, so an empty vector is what later code sees.
    if (!s.formatted_readable) s.formatted.clear();
    const uint32_t count = At(s.raw, offsetof(StructureRecord, StringCount), 1);
    s.strings_address = At(s.raw, offsetof(StructureRecord, Strings), 4);
    s.strings_readable = ReadStringArray(library, s.strings_address, count, s.strings);
    return s;
}

}  // namespace

uint32_t StructureValue::Link() const { return ReadLE(raw, offsetof(StructureRecord, Link), 4); }

void ReadLibraryInfo(const LibraryAccess &library, Inventory &inv) {
    std::vector<uint8_t> raw(sizeof(LibraryInfoRecord), 0);
    if (!QueryRecord(library, VEXO_QUERY_LIBRARY_INFO, raw, inv)) return;
    LibraryInfo info;
    info.major = raw[offsetof(LibraryInfoRecord, LibraryMajor)];
    info.minor = raw[offsetof(LibraryInfoRecord, LibraryMinor)];
    info.patch = raw[offsetof(LibraryInfoRecord, LibraryPatch)];
    info.source = raw[offsetof(LibraryInfoRecord, Source)];
    info.smbios_major = raw[offsetof(LibraryInfoRecord, SmbiosMajor)];
    info.smbios_minor = raw[offsetof(LibraryInfoRecord, SmbiosMinor)];
    info.smbios_docrev = raw[offsetof(LibraryInfoRecord, SmbiosDocrev)];
    info.status = raw[offsetof(LibraryInfoRecord, Status)];
    info.table_length = At(raw, offsetof(LibraryInfoRecord, TableLength), 4);
    info.table_address = At(raw, offsetof(LibraryInfoRecord, TableAddress), 4);
    info.structure_count = At(raw, offsetof(LibraryInfoRecord, StructureCount), 4);
    info.raw = raw;
    inv.library = std::move(info);
    inv.library_record = MakeRecord(library, quorvix::kLibraryInfoRecord, Source::kQuery, 0, raw);
}

void ReadStructures(const LibraryAccess &library, Inventory &inv) {
    for (uint32_t type = 0; type < quorvix::kStructureTypeCount; ++type) {
        std::vector<uint8_t> raw(sizeof(StructureRecord), 0);
        if (!QueryRecord(library, VEXO_QUERY_STRUCTURE(type), raw, inv)) continue;
        std::vector<StructureValue> &list = inv.structures[type];
        list.push_back(MakeStructure(library, Source::kQuery, 0, std::move(raw)));
        const std::string name = "StructureRecord of type " + std::to_string(type);
        std::set<uint32_t> seen;
        for (uint32_t next = list.back().Link(); next != 0; next = list.back().Link()) {
            if (!ReadLinked(library, name, next, list.size(), sizeof(StructureRecord), seen, raw, inv)) break;
            list.push_back(MakeStructure(library, Source::kLink, next, std::move(raw)));
        }
    }
}

}  // namespace inventory
