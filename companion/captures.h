// Readers of the capture formats: each finds the table in its bytes, the
// length its entry point or header announces and the SMBIOS version, or
// says why the capture cannot be used.  The replay companion hands what
// they find to the one view builder (BuildTableView); the inventory tool
// reads a capture through them too, so both judge a capture alike.  No
// Windows header.
#pragma once

#include <cstdint>

#include "capture_format.h"
#include "served_memory.h"

namespace vexohwio {

// The checksum of an entry point found wrong: none, that of an "_SM3_"
// entry point, of an "_SM_" one as a whole, or of a "_DMI_" one (alone or
// the part of an "_SM_" at 0x10).
enum class Checksum : uint8_t { kRight, kSm3, kSm, kDmi };

// An SMBIOS entry point ("_SM3_", "_SM_" or "_DMI_").
struct EntryPoint {
    uint32_t announced;     // the table length: exact, or a maximum for "_SM3_"
    bool maximum;           // announced is the "_SM3_" maximum, the table may be shorter
    uint64_t address;       // the table address it gives
    uint32_t size;          // the entry point's own bytes (0x18, 0x1F or 0x0F)
    SmbiosVersion version;  // "_SM3_"/"_SM_": its major and minor bytes; "_DMI_": the nibbles of its BCD revision
    // The first checksum found wrong (of an "_SM_", its "_DMI_" part before
    // the whole), the offset of its byte, the byte and the one that makes
    // the sum 0.  An entry point whose bytes are not all present is not judged.
    Checksum wrong;
    uint8_t checksum_at, checksum, right;
    uint16_t structures;    // "_SM_"/"_DMI_": the structure count its "_DMI_" part announces; "_SM3_": 0
};

// The entry point at ep, of which size bytes are present (bytes past size
// read as 0).  False when ep starts with none of the anchors.  Each sum
// covers the bytes the entry point's length byte gives, as dmidecode sums
// them (its usual size where that byte leaves the checksum out or says
// more than 0x20); an "_SM_"'s "_DMI_" part and a "_DMI_" 15.
bool ReadEntryPoint(const uint8_t *ep, uint32_t size, EntryPoint *out);

// The offset of the first "_DMI_" on a 16-byte boundary of a 64 KiB BIOS
// area (the scan QUORVIX.dll makes: inside an "_SM_" entry point the anchor
// sits at offset 0x10), or false.
bool FindDmiAnchor(const uint8_t *area, uint32_t *offset);

// Why a capture cannot be used.
enum class Unusable {
    kNone,
    kEmpty,           // a file of 0 bytes
    kUnknown,         // not a capture by the rule (capture_format.h), or a sysfs entry point without an anchor
    kNoStructure,     // its table holds no whole structure at its start
    kTableOutside,    // a dump's entry point puts the table outside the file
    kNoEntryPoint,    // a flat image without "_DMI_" in its BIOS area
    kTableBeyond,     // a flat image whose entry point names a table beyond its end
    kBadChecksum,     // a dump's or a sysfs capture's entry point whose checksum is wrong
};

// What a capture holds, as its reader finds it.
struct CaptureReading {
    Capture kind;
    Unusable unusable;
    CapturedTable table;   // the table held (for a flat image: the one its entry point names)
    bool maximum;          // table.announced is an "_SM3_" maximum
    uint64_t table_at;     // where the table lies: a file offset, a physical address for a flat image
    uint32_t anchor_at;    // a flat image's "_DMI_" (physical address)
    // Where a file that is no usable capture holds an SMBIOS anchor on a
    // 16-byte boundary (a part of a memory image, say), plus 1; 0: none.
    uint32_t stray_anchor;
    uint16_t announced_structures;   // the count its entry point announces; 0: none (or no entry point)
    // kBadChecksum: the entry point as read, which names the checksum.
    EntryPoint entry_point;
};

// A capture file of size bytes.  A flat image is read through its "_DMI_"
// entry point, as QUORVIX.dll reads memory (its checksum unjudged, as the
// library does not judge it: the image is served as it is).
CaptureReading ReadCaptureFile(const uint8_t *bytes, uint32_t size);

// A Linux sysfs folder's two files: smbios_entry_point and DMI.
CaptureReading ReadSysfsCapture(const uint8_t *ep, uint32_t ep_size, const uint8_t *dmi, uint32_t dmi_size);

// A firmware-table service answer (RawSMBIOSData: major at byte 1, minor
// at 2, Length at 4, the table from 8) of which written bytes are present;
// the table held is the smaller of Length and what follows the header.
// False under 8 bytes.
bool ReadServiceBlob(const uint8_t *answer, uint32_t written, CapturedTable *out);

// Whether the records stop before the end of the table the capture
// announces: for an exact length, the file holds less of it; for an
// "_SM3_" maximum, the table held ends inside a structure (bytes other
// than zeros after its last whole structure, before any end-of-table
// structure), since the real table may be shorter than its maximum.
bool CutShort(const CaptureReading &reading);

}  // namespace vexohwio
