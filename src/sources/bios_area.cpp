// The BIOS-area source: the legacy "_DMI_" entry point in the 64 KiB at
// physical 0xF0000, read through the companion library VEXOHWIO.DLL.
#include <cstring>

#include "sources/sources.h"

namespace quorvix {

const char kCompanionName[] = "VEXOHWIO.DLL";
BiosAreaState g_bios = {};

namespace {

const char kCaption[] = "QUORVIX.DLL";
// A companion of the other width beside the program (both packages use the
// same file names) does not load: the message says which one is needed.
const char *const kWrongWidth = sizeof(void *) == 8 ? "VEXOHWIO.DLL is not a 64-bit DLL (take the win64 package's)"
                                               : "VEXOHWIO.DLL is not a 32-bit DLL (take the win32 package's)";
const char kMapCaption[] = "VxInsHelp";
const char kAnchor[] = "_DMI_";
constexpr uint32_t kAnchorLength = entry_point::kAnchorLength;
const char kSmAnchor[] = "_SM_";
constexpr uint32_t kSmAnchorLength = 4;

bool AnchorAt(const TableView &area, uint32_t off, const char *anchor, uint32_t length) {
    for (uint32_t i = 0; i < length; ++i) {
        if (area.At(off + i) != static_cast<uint8_t>(anchor[i])) return false;
    }
    return true;
}

// The SMBIOS version of the "_DMI_" entry point at at: that of the "_SM_"
// entry point it is part of (16 bytes before it), else its BCD revision.
void ReadVersion(const TableView &area, uint32_t at, TableInfo &info) {
    constexpr uint32_t kSmOffset = 16;   // the "_DMI_" part of an "_SM_" entry point
    if (at >= kSmOffset && AnchorAt(area, at - kSmOffset, kSmAnchor, kSmAnchorLength)) {
        info.smbios_major = area.At(at - kSmOffset + 6);
        info.smbios_minor = area.At(at - kSmOffset + 7);
    } else {
        const uint8_t bcd = area.At(at + entry_point::kBcdRevision);
        info.smbios_major = static_cast<uint8_t>(bcd >> 4);
        info.smbios_minor = static_cast<uint8_t>(bcd & 0x0F);
    }
}

// The little-endian value of width bytes (at most 4) at off.
uint32_t ReadLE(const TableView &area, uint32_t off, uint32_t width) {
    uint32_t v = 0;
    for (uint32_t i = 0; i < width; ++i) v |= static_cast<uint32_t>(area.At(off + i)) << (8 * i);
    return v;
}

// Code 1's record from the entry point at at, through its field list: each
// field from its own offset in the entry point; the table address 0.
void FillEntryPointRecord(const TableView &area, uint32_t at, uint8_t *ep) {
    for (uint8_t i = 0; i < kEntryPointRecord.field_count; ++i) {
        const FieldSpec &f = kEntryPointRecord.fields[i];
        if (f.kind == FieldKind::kTableAddress) {
            PutAddress(ep, f.record_offset, 0);
            continue;
        }
        const uint32_t from = at + static_cast<uint32_t>(f.structure_offset);
        for (uint32_t k = 0; k < f.width; ++k) ep[f.record_offset + k] = area.At(from + k);
    }
}

}  // namespace

bool PrepareBiosArea() {
    const PlatformOps &os = Platform();
    uint32_t load_error = 0;
    g_bios.companion = os.load_companion(kCompanionName, &load_error);
    if (!g_bios.companion) {
        os.message_box(load_error == kBadExeFormat ? kWrongWidth : "Can't Load VEXOHWIO.DLL", kCaption);
        return false;
    }
    void *map = os.get_proc(g_bios.companion, "VXHW_NT_MapMemory");
    void *unmap = os.get_proc(g_bios.companion, "VXHW_NT_UnMapMemory");
    g_bios.map = reinterpret_cast<MapMemoryFn>(map);
    g_bios.unmap = reinterpret_cast<UnMapMemoryFn>(unmap);
    if (!map || !unmap) {
        // The handle stays, so the detach that follows unloads the library.
        os.message_box("VEXOHWIO.DLL is Incorrect", kCaption);
        return false;
    }
    g_bios.bios_area_mapping = g_bios.map(kBiosAreaAddress, kBiosAreaMapLength);
    return true;
}

int LoadFromBiosArea() {
    const PlatformOps &os = Platform();

    // The area: the mapping of 0xFFFE bytes.  Every read below stays inside
    // it.  The library imports functions that only NT kernels have, so a
    // platform other than NT in GetVersionExA's answer is a compatibility
    // layer on an NT kernel, where physical memory is not in the process:
    // the area is always mapped through the companion.
    TableInfo &info = g_decode.table;
    info.source = VEXO_SOURCE_BIOS_AREA;
    info.status = VEXO_STATUS_NO_BIOS_AREA;
    if (!g_bios.bios_area_mapping) return 0;
    TableView area;
    area.base = PointerFrom<const uint8_t>(g_bios.bios_area_mapping);
    area.length = kBiosAreaMapLength;

    uint32_t at = 0;
    bool found = false;
    for (uint32_t off = 0; off < kAnchorScanEnd; off += 16) {
        if (AnchorAt(area, off, kAnchor, kAnchorLength)) {
            at = off;
            found = true;
            break;
        }
    }
    if (!found) {
        info.status = VEXO_STATUS_NO_ENTRY_POINT;
        os.message_box("Can't find DMI Entry Point", kCaption);
        return 0;
    }
    ReadVersion(area, at, info);
    info.status = VEXO_STATUS_NO_TABLE_MAPPING;

    // The entry-point record, field by field from the entry point's bytes,
    // with the table address set below (0 until the table is readable).  A
    // byte past the area reads as 0.
    uint8_t *ep = AllocateBlock(kEntryPointRecordSize);
    if (!ep) return -1;
    FillEntryPointRecord(area, at, ep);
    g_decode.entry_point = ep;
    const uint32_t table_length = ReadLE(area, at + entry_point::kTableLength, 2);
    const uint32_t table_address = ReadLE(area, at + entry_point::kTableAddress, 4);

    uintptr_t table = 0;
    const uint32_t r = table_address & 0xFFFF;
    uintptr_t m = g_bios.map(table_address - r, table_length + r);
    if (m) {
        table = m + r;
    } else {
        m = g_bios.map(table_address, table_length);
        if (!m) {
            os.message_box("VXHW_NT_MapMemory failed", kMapCaption);
            return 0;
        }
        table = m;
    }
    g_bios.table_mapping = table;
    g_bios.table_mapped = m;
    PutAddress(ep, offsetof(EntryPointRecord, StructureTableAddress), table);
    info.status = VEXO_STATUS_TABLE_READ;
    info.length = table_length;
    info.address = table;

    TableView view;
    view.base = PointerFrom<const uint8_t>(table);
    view.length = table_length;
    return WalkTable(view, g_bios.counts) ? 1 : -1;
}

void ReleaseBiosArea(bool everything) {
    const PlatformOps &os = Platform();
    if (g_bios.bios_area_mapping && g_bios.unmap) g_bios.unmap(g_bios.bios_area_mapping);
    g_bios.bios_area_mapping = 0;
    // The unmap call takes what the map call returned, not where the table is read.
    if (everything && g_bios.table_mapped && g_bios.unmap) g_bios.unmap(g_bios.table_mapped);
    if (everything) g_bios.table_mapped = g_bios.table_mapping = 0;
    if (g_bios.companion) os.free_library(g_bios.companion);
    g_bios.companion = nullptr;
    g_bios.map = nullptr;
    g_bios.unmap = nullptr;
}

void ResetSourcesState() {
    if (g_firmware.buffer) Platform().heap_free(g_firmware.buffer);
    g_firmware = {};
    g_bios = {};
}

}  // namespace quorvix
