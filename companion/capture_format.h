// What a capture file holds, told from its bytes alone.  Header-only, no
// Windows header and nothing of the C++ runtime library: the companion DLLs
// and the inventory tool's image check share it.  The rule, in order (it is
// also written down in companion/README.md):
//   1. no bytes                                            -> kUnknown
//   2. "_SM3_", "_SM_" or "_DMI_" at offset 0              -> kDump
//      (dmidecode --dump-bin: the entry point, the table at 0x20)
//   3. at least 0x100000 bytes (it holds the BIOS area)     -> kFlatImage
//   4. at least 8 bytes, byte 1 below 4, and the table after the 8-byte
//      header (its Length, or as much of it as the file holds) is
//      empty (Length 0) or starts with a whole structure     -> kServiceBlob
//      (the firmware-table service's RawSMBIOSData answer.  Its byte 1
//      is the SMBIOS major version, while a structure table's byte 1 is
//      the first structure's Length, never below 4: a bare table is never
//      taken for an answer, whatever its bytes 4 to 7 say.  A Length
//      beyond the file is an answer cut short, replayed as far as it goes)
//   5. a whole first structure at offset 0 (header, formatted area and the
//      two NULs that end its strings inside the file)       -> kBareTable
//   6. anything else                                        -> kUnknown
// A Linux sysfs folder (smbios_entry_point + DMI) is a folder, not a file:
// its caller recognises it by its two files (kSysfsFolder is never the
// answer for a file's bytes).
#pragma once

#include <cstdint>
#include <cstring>

#include "decode/extent.h"

namespace vexohwio {

enum class Capture { kUnknown, kFlatImage, kDump, kServiceBlob, kBareTable, kSysfsFolder };

constexpr uint32_t kFlatImageMinimum = 0x100000;  // physical 0 to the end of the BIOS area
constexpr uint32_t kBlobHeaderSize = 8;           // RawSMBIOSData before the table
constexpr uint8_t kLowestStructureLength = 4;     // a structure's header alone

// Whether bytes start with the anchor (a NUL-terminated string, not compared
// past size).
inline bool StartsWithAnchor(const uint8_t *bytes, uint32_t size, const char *anchor) {
    const size_t n = std::strlen(anchor);
    return size >= n && std::memcmp(bytes, anchor, n) == 0;
}

// What a capture file's bytes are (the rule in companion/README.md).
inline Capture DetectCapture(const uint8_t *bytes, uint32_t size) {
    if (!bytes || size == 0) return Capture::kUnknown;
    if (StartsWithAnchor(bytes, size, "_SM3_") || StartsWithAnchor(bytes, size, "_SM_") ||
        StartsWithAnchor(bytes, size, "_DMI_"))
        return Capture::kDump;
    if (size >= kFlatImageMinimum) return Capture::kFlatImage;
    quorvix::StructureExtent first;
    if (size >= kBlobHeaderSize && bytes[1] < kLowestStructureLength) {
        const uint32_t length = quorvix::GetU32(bytes + 4);
        const uint32_t present = size - kBlobHeaderSize;
        const quorvix::TableView blob_table{bytes + kBlobHeaderSize, length < present ? length : present};
        if (length == 0 || quorvix::NextStructure(blob_table, 0, &first)) return Capture::kServiceBlob;
    }
    const quorvix::TableView table{bytes, size};
    if (quorvix::NextStructure(table, 0, &first)) return Capture::kBareTable;
    return Capture::kUnknown;
}

}  // namespace vexohwio
