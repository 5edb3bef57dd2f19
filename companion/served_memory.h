// What VEXOHWIO.DLL serves as physical memory when it holds the bytes
// itself (a firmware-table answer, a captured table, a flat image), and the
// one view builder that presents a table as a legacy BIOS area.  No Windows
// header and nothing of the C++ runtime library: this part builds and is
// tested natively too, and every block comes from the Heap it is given.
#pragma once

#include <cstddef>
#include <cstdint>

#include "heap.h"
#include "sources/raw_smbios.h"

namespace vexohwio {

using quorvix::kRawHeaderSize;   // RawSMBIOSData before the table

constexpr uint32_t kBiosAreaBase = 0xF0000;     // the legacy BIOS area, 64 KiB
constexpr uint32_t kBiosAreaSize = 0x10000;
constexpr uint32_t kServedTableBase = 0x00100000;  // where we place a table we serve
constexpr uint32_t kPageSize = 0x1000;          // a served table fills whole pages
constexpr uint32_t kLegacyTableLimit = 0xFFFF;  // the "_DMI_" length field is 16 bits
constexpr uint32_t kDumpTableOffset = 0x20;     // dmidecode --dump-bin puts the table here
constexpr uint32_t kDmiEntryPointSize = 15;
constexpr uint32_t kSmEntryPointSize = 0x1F;    // "_SM_", its "_DMI_" part at 0x10

// One stretch of served physical memory: bytes[i] is physical base + i.  The
// bytes are a block of the heap the memory was built with.
struct Region {
    uint32_t base;
    uint32_t size;
    uint8_t *bytes;
};

constexpr uint32_t kMaxRegions = 2;   // the BIOS area and the table, or one flat image

struct ServedMemory {
    Region regions[kMaxRegions];
    uint32_t count;
};

// Where [physical, physical + length) can be read in this process, or null:
// the range must lie inside one region and must not wrap past 4 GiB.  A
// 0-byte range inside (or at the end of) a region gives a non-null address.
const uint8_t *Find(const ServedMemory &memory, uint32_t physical, uint32_t length);

// Gives back every region's bytes and leaves the memory empty.
void Release(const Heap &heap, ServedMemory *memory);

// How a table stands after cutting it to what a legacy entry point can
// describe.
struct LegacyTable {
    uint32_t length;      // bytes served, at most 65,535
    uint16_t structures;  // whole structures in those bytes
    uint16_t largest;     // bytes of the largest of them
};
// Keeps a table of up to 65,535 bytes whole (counting its whole
// structures); a longer one ends at the last whole structure that fits in
// 65,535 bytes.  Structure boundaries are quorvix::NextStructure's; the
// count stops at the first structure that is not whole.
LegacyTable CutForLegacyEntryPoint(const uint8_t *table, uint32_t length);

// The 15-byte "_DMI_" entry point with its checksum made right.
void MakeDmiEntryPoint(uint8_t out[kDmiEntryPointSize], uint16_t table_length, uint32_t table_address,
                       uint16_t structures, uint8_t bcd_revision);

// An SMBIOS version, major and minor whole: 2.31 is {2, 31}, not a BCD byte.
struct SmbiosVersion {
    uint8_t major;
    uint8_t minor;
};

// A structure table as a capture (or the firmware-table service) holds it.
struct CapturedTable {
    const uint8_t *table;   // the bytes held, held of them
    uint32_t held;
    uint32_t announced;     // the length its entry point or header gives
    SmbiosVersion version;  // 0.0 when unknown
};

// The BCD revision byte of a "_DMI_" entry point for version: major in the
// high nibble, minor in the low.  A nibble holds 0 to 9, so a version that
// does not fit gives the highest one the byte can say that is not above it
// (2.31 and 2.51 give 2.9, 10.0 gives 9.9): a reader that only has this byte
// then applies the rules of a version no later than the table's.
uint8_t BcdRevision(SmbiosVersion version);

// The "_SM_" entry point of the version (bytes 6 and 7, whole) whose
// "_DMI_" part (at 0x10) describes the table, both checksums made right.
void MakeSmEntryPoint(uint8_t out[kSmEntryPointSize], const LegacyTable &table, uint32_t table_address,
                      SmbiosVersion version);

// The one view builder: the table (the smaller of held and announced, then
// cut by the 65,535-byte rule) at kServedTableBase, padded with zeros to
// whole pages (at least one), and the 64 KiB BIOS area holding, as
// firmware does, an "_SM_" entry point at 0xF0000 (the capture's version)
// whose "_DMI_" part at 0xF0010 describes it.  False when a block cannot be
// had; *out is then empty.
bool BuildTableView(const Heap &heap, const CapturedTable &captured, ServedMemory *out);

// A flat physical-memory image: byte N of the image is physical N.  The
// memory takes the block (from the same heap) as its one region.
void ServeFlatImage(uint8_t *image, uint32_t size, ServedMemory *out);

}  // namespace vexohwio
