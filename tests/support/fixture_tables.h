// Taking the structure table out of each kind of fixture file, walking a
// table independently of the library, and writing a table back out as a
// file that dmidecode --from-dump reads.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quorvix::test {

// A structure table and where it came from.
struct ExtractedTable {
    bool found = false;            // an entry point was found and read
    std::vector<uint8_t> bytes;    // the table, exactly its stated length
};

// A flat physical-memory image (byte N at physical address N): the "_DMI_"
// anchor on a 16-byte boundary in 0xF0000-0xFFFFF names the table (address
// at +8, length at +6).  Reads only the BIOS area and the table's bytes.
ExtractedTable TableFromFlatImage(const std::string &path);

// A dmidecode dump file: "_SM_" at 0 with its "_DMI_" part at 0x10 (table
// offset at 0x18, length at 0x16), or a bare "_DMI_" at 0, or an "_SM3_"
// entry point (table offset u64 at 0x10, maximum length u32 at 0x0C).
ExtractedTable TableFromDump(const std::vector<uint8_t> &file);

// What GetSystemFirmwareTable('RSMB') returns: an 8-byte header (Length,
// u32, at 4) followed by the table.
ExtractedTable TableFromRawSmbiosData(const std::vector<uint8_t> &file);

// A dump file for dmidecode --from-dump: a "_SM_" entry point at 0 whose
// "_DMI_" part places the table at 0x20, checksums correct, structure count
// 0 (dmidecode then walks the whole length).
std::vector<uint8_t> DumpFileFor(const std::vector<uint8_t> &table);

// One structure as a plain reading of the table finds it.
struct RawStructure {
    uint32_t offset;   // of its first byte in the table
    uint8_t type;
    uint8_t length;
    uint16_t handle;
    uint32_t end;      // first byte after its two closing NULs
};

// The structures of the table in order, up to the first one that does not
// fit (header, Length >= 4, closing NULs inside the table).
std::vector<RawStructure> ListStructures(const std::vector<uint8_t> &table);

// Folder of the unpacked firmware images: $QUORVIX_UNPACKED (drive Z: under
// Wine).  Throws when it is not set.
std::string UnpackedImagePath(const std::string &file_name);

}  // namespace quorvix::test
