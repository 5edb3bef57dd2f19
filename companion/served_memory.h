// What VEXOHWIO.DLL serves as physical memory, and the rules of its map
// call.  No Windows header: this part builds and is tested natively too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vexohwio {

constexpr uint32_t kBiosAreaBase = 0xF0000;     // the legacy BIOS area, 64 KiB
constexpr uint32_t kBiosAreaSize = 0x10000;
constexpr uint32_t kServedTableBase = 0x00100000;  // where we place a table we serve
constexpr uint32_t kPageSize = 0x1000;          // a served table fills whole pages
constexpr uint32_t kLegacyTableLimit = 0xFFFF;  // the "_DMI_" length field is 16 bits
constexpr uint32_t kDumpTableOffset = 0x20;     // dmidecode --dump-bin puts the table here
constexpr uint32_t kRawHeaderSize = 8;          // RawSMBIOSData before the table

// One stretch of served physical memory: bytes[i] is physical base + i.
struct Region {
    uint32_t base = 0;
    std::vector<uint8_t> bytes;
};

struct ServedMemory {
    std::vector<Region> regions;

    // Where [physical, physical + length) can be read in this process, or
    // null: the range must lie inside one region and must not wrap past
    // 4 GiB.  A 0-byte range inside (or at the end of) a region gives a
    // non-null address.
    const uint8_t *Find(uint32_t physical, uint32_t length) const;
};

// The live mappings: what the map call returned and the unmap call has not
// yet ended.  The served bytes stay put until the companion is unloaded, so
// a mapping is simply an address into them.
class MappingSet {
public:
    // The map call: the address of the range, or 0; a non-zero result is
    // remembered until Unmap.
    uint32_t Map(const ServedMemory &memory, uint32_t physical, uint32_t length);
    // The unmap call: false (and nothing done) for an address Map never
    // returned or one already unmapped as often as it was mapped.
    bool Unmap(uint32_t address);
    size_t Live() const { return live_.size(); }

private:
    std::vector<uint32_t> live_;
};

// How a table stands after cutting it to what a legacy entry point can
// describe.
struct LegacyTable {
    uint32_t length = 0;      // bytes served, at most 65,535
    uint16_t structures = 0;  // whole structures in those bytes
};
// Keeps a table of up to 65,535 bytes whole (counting its whole
// structures); a longer one ends at the last whole structure that fits in
// 65,535 bytes.  A structure is whole when its header, its formatted area
// and the two NULs that end its strings lie inside the table; the count
// stops at the first one that is not.
LegacyTable CutForLegacyEntryPoint(const uint8_t *table, uint32_t length);

// The 15-byte "_DMI_" entry point with its checksum made right.
std::vector<uint8_t> MakeDmiEntryPoint(uint16_t table_length, uint32_t table_address,
                                       uint16_t structures, uint8_t bcd_revision);

// The system companion's view, from a firmware-table service answer
// (RawSMBIOSData: SMBIOS major version at byte 1, minor at 2, Length at 4,
// the table from byte 8) of which the service reported `written` bytes.
// The table covers the smaller of Length and written - 8; under 8 bytes
// there is nothing to serve (every map call fails).  Served: the BIOS area
// with a "_DMI_" entry point at 0xF0000, and the table at kServedTableBase.
ServedMemory SynthesizeFromFirmwareTable(const uint8_t *answer, uint32_t written);

// The replay companion's view of an image file: a dmidecode --dump-bin
// dump (an "_SM_", "_SM3_" or "_DMI_" entry point at offset 0, the table at
// 0x20) gets its entry point copied to 0xF0000 with the table address set
// to kServedTableBase and the checksums recomputed, and its table served
// there; any other file is a flat memory image (byte N is physical N).
ServedMemory ServeImage(std::vector<uint8_t> file);

}  // namespace vexohwio
