// The two sources of the structure table and their process-wide state.
#pragma once

#include <cstdint>

#include "decode/decode.h"
#include "platform/platform.h"
#include "sources/raw_smbios.h"

namespace quorvix {

// ---- BIOS-area source ---------------------------------------------------
constexpr uint32_t kBiosAreaAddress = 0xF0000;
constexpr uint32_t kBiosAreaMapLength = 0xFFFE;    // what the map call asks for
constexpr uint32_t kBiosAreaLength = 0x10000;      // the whole legacy area
constexpr uint32_t kAnchorScanEnd = 0xFFFF;        // offsets below this, step 16
extern const char kCompanionName[];                // "VEXOHWIO.DLL"

struct BiosAreaState {
    void *companion;              // companion library handle, or null
    MapMemoryFn map;              // VXHW_NT_MapMemory, or null
    UnMapMemoryFn unmap;          // VXHW_NT_UnMapMemory, or null
    uintptr_t bios_area_mapping;  // where the BIOS area is readable, or 0
    uintptr_t table_mapping;      // where the table is read
    uintptr_t table_mapped;       // what the map call returned for the table, or 0
                                  // (unmapped at a dynamic unload only)
    uint32_t counts[kTypesWithTypeRecord];  // structures met per type by this walk
};
extern BiosAreaState g_bios;

// Binds the companion and maps the BIOS area; false makes the load fail.
bool PrepareBiosArea();
// Reads the entry point and walks the table it names: 1 when the table was
// walked, 0 when there was nothing to read (the load goes on), -1 when the
// heap was exhausted (the load fails; what was decoded before stays).
int LoadFromBiosArea();
// Unmaps the BIOS area and unloads the companion.  With everything (a
// dynamic unload, or the detach of a failed attach, whose records go too)
// the table mapping is unmapped first, while the companion is still
// loaded; at process exit the records stay readable and it stays mapped.
void ReleaseBiosArea(bool everything);

// ---- firmware-table source ---------------------------------------------
// The 'RSMB' answer (FetchRawAnswer, raw_smbios.h) from the platform's
// service into a plain-heap block.
RawAnswer FetchRawSmbios();

struct FirmwareState {
    uint8_t *buffer;   // the table buffer, kept for the life of the library
};
extern FirmwareState g_firmware;

// Fetches and walks the table; false only when the heap was exhausted
// during the walk (what was decoded before stays).
bool LoadFromFirmwareTable();

// Gives back what the sources hold in the library's own state (the table
// buffer) and zeroes their state.
void ResetSourcesState();

}  // namespace quorvix
