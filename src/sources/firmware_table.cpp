// The firmware-table source: the 'RSMB' table from the operating system.
#include "sources/sources.h"

namespace quorvix {

FirmwareState g_firmware = {};

RawTable FetchRawSmbios() {
    const PlatformOps &os = Platform();
    RawTable raw = {nullptr, 0, 0};
    uint32_t size = kFirmwareFirstSize;
    raw.buffer = static_cast<uint8_t *>(os.heap_alloc(size));
    if (!raw.buffer) return raw;
    raw.written = os.get_firmware_table(kProviderRsmb, 0, raw.buffer, size);
    if (raw.written > size) {
        // Too small: one more call with a buffer of exactly the size needed.
        os.heap_free(raw.buffer);
        size = raw.written;
        raw.buffer = static_cast<uint8_t *>(os.heap_alloc(size));
        if (!raw.buffer) {
            raw.written = 0;
            return raw;
        }
        raw.written = os.get_firmware_table(kProviderRsmb, 0, raw.buffer, size);
    }
    // Below the header, nothing was written; above the buffer, the table grew
    // between the calls and nothing was written either.
    if (raw.written < kRawHeaderSize || raw.written > size) return raw;
    const uint32_t length = GetU32(raw.buffer + 4);
    const uint32_t present = raw.written - kRawHeaderSize;
    raw.table_length = length < present ? length : present;
    return raw;
}

bool LoadFromFirmwareTable() {
    const RawTable raw = FetchRawSmbios();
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
    // RawSMBIOSData: the version at bytes 1 to 3.
    info.smbios_major = raw.buffer[1];
    info.smbios_minor = raw.buffer[2];
    info.smbios_docrev = raw.buffer[3];
    info.status = VEXO_STATUS_TABLE_READ;
    info.length = raw.table_length;
    info.address = AddressOf(raw.buffer + kRawHeaderSize);
    return WalkStructureTable(raw.buffer + kRawHeaderSize, raw.table_length);
}

}  // namespace quorvix
