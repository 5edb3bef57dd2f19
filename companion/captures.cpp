#include "captures.h"

#include "decode/bytes.h"

namespace vexohwio {
namespace {

uint8_t Bcd(uint8_t major, uint8_t minor) {
    return static_cast<uint8_t>(((major & 0x0F) << 4) | (minor & 0x0F));
}

}  // namespace

bool ReadEntryPoint(const uint8_t *ep, uint32_t size, uint32_t *announced, uint8_t *bcd_revision) {
    const quorvix::TableView v{ep, size};
    auto u16 = [&](uint32_t at) { return static_cast<uint32_t>(v.At(at) | (v.At(at + 1) << 8)); };
    if (StartsWithAnchor(ep, size, "_SM3_")) {
        // SMBIOS 3: version at 7 and 8, the table's maximum size at 0x0C.
        *announced = u16(0x0C) | (u16(0x0E) << 16);
        *bcd_revision = Bcd(v.At(7), v.At(8));
    } else if (StartsWithAnchor(ep, size, "_SM_")) {
        // SMBIOS 2: version at 6 and 7, the "_DMI_" part at 0x10 holds the length.
        *announced = u16(0x16);
        *bcd_revision = Bcd(v.At(6), v.At(7));
    } else if (StartsWithAnchor(ep, size, "_DMI_")) {
        *announced = u16(6);
        *bcd_revision = v.At(14);
    } else {
        return false;
    }
    return true;
}

bool ReadDump(const uint8_t *file, uint32_t size, CapturedTable *out) {
    uint32_t announced = 0;
    uint8_t bcd = 0;
    if (!ReadEntryPoint(file, size, &announced, &bcd)) return false;
    const uint32_t held = size > kDumpTableOffset ? size - kDumpTableOffset : 0;
    *out = CapturedTable{file + (held ? kDumpTableOffset : 0), held, announced, bcd};
    return true;
}

bool ReadServiceBlob(const uint8_t *answer, uint32_t written, CapturedTable *out) {
    if (!answer || written < kRawHeaderSize) return false;
    const uint32_t length = quorvix::GetU32(answer + 4);
    const uint32_t present = written - kRawHeaderSize;
    *out = CapturedTable{answer + kRawHeaderSize, length < present ? length : present, length,
                         Bcd(answer[1], answer[2])};
    return true;
}

CapturedTable ReadBareTable(const uint8_t *table, uint32_t size) {
    return CapturedTable{table, size, size, 0};
}

bool ReadCapturedTable(Capture kind, const uint8_t *bytes, uint32_t size, CapturedTable *out) {
    switch (kind) {
    case Capture::kDump: return ReadDump(bytes, size, out);
    case Capture::kServiceBlob: return ReadServiceBlob(bytes, size, out);
    case Capture::kBareTable: *out = ReadBareTable(bytes, size); return true;
    default: return false;
    }
}

}  // namespace vexohwio
