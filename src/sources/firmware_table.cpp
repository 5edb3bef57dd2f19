// The firmware-table source: the 'RSMB' table from the operating system.
#include "sources/sources.h"

namespace quorvix {

FirmwareState g_firmware = {};

RawAnswer FetchRawSmbios() {
    const PlatformOps &os = Platform();
    return FetchRawAnswer(os.get_firmware_table, os.heap_alloc, os.heap_free);
}

bool LoadFromFirmwareTable() {
    const RawAnswer raw = FetchRawSmbios();
    g_firmware.buffer = raw.buffer;   // released by the detach of a dynamic unload
    TableInfo &info = g_decode.table;
    info.source = VEXO_SOURCE_FIRMWARE_TABLE;
    if (!raw.buffer) {
        info.status = VEXO_STATUS_NO_TABLE_MEMORY;
        return true;
    }
    if (raw.table_length == 0) {
        info.status = VEXO_STATUS_NO_FIRMWARE_TABLE;
        return true;
    }
    info.smbios_major = raw.buffer[kRawMajorOffset];
    info.smbios_minor = raw.buffer[kRawMinorOffset];
    info.smbios_docrev = raw.buffer[kRawDocrevOffset];
    info.status = VEXO_STATUS_TABLE_READ;
    info.length = raw.table_length;
    info.address = AddressOf(raw.buffer + kRawHeaderSize);
    return WalkStructureTable(raw.buffer + kRawHeaderSize, raw.table_length);
}

}  // namespace quorvix
