#include "captures.h"

#include <cstring>

#include "decode/bytes.h"
#include "decode/extent.h"

namespace vexohwio {
namespace {

constexpr uint32_t kAnchorStep = 16;   // anchors lie on 16-byte boundaries
constexpr uint8_t kEndOfTable = 127;

uint8_t Bcd(uint8_t major, uint8_t minor) {
    return static_cast<uint8_t>(((major & 0x0F) << 4) | (minor & 0x0F));
}

bool StartsWhole(const uint8_t *table, uint32_t length) {
    quorvix::StructureExtent first;
    return quorvix::NextStructure(quorvix::TableView{table, length}, 0, &first);
}

// The first SMBIOS anchor on a 16-byte boundary past offset 0, plus 1; 0: none.
uint32_t StrayAnchor(const uint8_t *bytes, uint32_t size) {
    for (uint32_t off = kAnchorStep; off < size && size - off >= 4; off += kAnchorStep) {
        const uint8_t *at = bytes + off;
        const uint32_t left = size - off;
        if (StartsWithAnchor(at, left, "_SM3_") || StartsWithAnchor(at, left, "_SM_") ||
            StartsWithAnchor(at, left, "_DMI_"))
            return off + 1;
    }
    return 0;
}

CaptureReading Reading(Capture kind, Unusable unusable) {
    CaptureReading r;
    std::memset(&r, 0, sizeof r);
    r.kind = kind;
    r.unusable = unusable;
    return r;
}

// The table of a reading that has one: refused when no whole structure
// starts it.
CaptureReading WithTable(CaptureReading r, const CapturedTable &table) {
    r.table = table;
    const uint32_t length = table.held < table.announced ? table.held : table.announced;
    if (r.unusable == Unusable::kNone && !StartsWhole(table.table, length)) r.unusable = Unusable::kNoStructure;
    return r;
}

// A dmidecode --dump-bin file: its table where the entry point puts it,
// when that lies after the entry point and inside the file (dmidecode
// writes it at 0x20).
CaptureReading ReadDump(const uint8_t *file, uint32_t size) {
    CaptureReading r = Reading(Capture::kDump, Unusable::kNone);
    EntryPoint ep;
    ReadEntryPoint(file, size, &ep);
    r.maximum = ep.maximum;
    r.table_at = ep.address;
    r.announced_structures = AnnouncedStructures(file, size);
    if (ep.address < ep.size || ep.address > size) {
        r.unusable = Unusable::kTableOutside;
        r.table = CapturedTable{nullptr, 0, ep.announced, ep.bcd_revision};
        return r;
    }
    const auto at = static_cast<uint32_t>(ep.address);
    return WithTable(r, CapturedTable{file + at, size - at, ep.announced, ep.bcd_revision});
}

// A flat image: the table its "_DMI_" entry point names, as the library
// reads it.  The image is served whatever this finds.
CaptureReading ReadFlatImage(const uint8_t *image, uint32_t size) {
    CaptureReading r = Reading(Capture::kFlatImage, Unusable::kNone);
    uint32_t off = 0;
    if (!FindDmiAnchor(image + kBiosAreaBase, &off)) {
        r.unusable = Unusable::kNoEntryPoint;
        return r;
    }
    r.anchor_at = kBiosAreaBase + off;
    EntryPoint ep;
    ReadEntryPoint(image + r.anchor_at, kDmiEntryPointSize, &ep);
    r.table_at = ep.address;
    r.announced_structures = AnnouncedStructures(image + r.anchor_at, kDmiEntryPointSize);
    r.table = CapturedTable{nullptr, 0, ep.announced, ep.bcd_revision};
    if (ep.address + ep.announced > size) {
        r.unusable = Unusable::kTableBeyond;
        return r;
    }
    return WithTable(r, CapturedTable{image + ep.address, ep.announced, ep.announced, ep.bcd_revision});
}

}  // namespace

bool ReadEntryPoint(const uint8_t *ep, uint32_t size, EntryPoint *out) {
    const quorvix::TableView v{ep, size};
    auto u16 = [&](uint32_t at) { return static_cast<uint32_t>(v.At(at) | (v.At(at + 1) << 8)); };
    auto u32 = [&](uint32_t at) { return u16(at) | (u16(at + 2) << 16); };
    std::memset(out, 0, sizeof *out);
    if (StartsWithAnchor(ep, size, "_SM3_")) {
        // SMBIOS 3: version at 7 and 8, the table's maximum size at 0x0C,
        // its 64-bit address at 0x10.
        *out = EntryPoint{u32(0x0C), true, u32(0x10) | (static_cast<uint64_t>(u32(0x14)) << 32), 0x18,
                          Bcd(v.At(7), v.At(8))};
    } else if (StartsWithAnchor(ep, size, "_SM_")) {
        // SMBIOS 2: version at 6 and 7; the "_DMI_" part at 0x10 holds the
        // length and the address.
        *out = EntryPoint{u16(0x16), false, u32(0x18), 0x1F, Bcd(v.At(6), v.At(7))};
    } else if (StartsWithAnchor(ep, size, "_DMI_")) {
        *out = EntryPoint{u16(6), false, u32(8), kDmiEntryPointSize, v.At(14)};
    } else {
        return false;
    }
    return true;
}

uint16_t AnnouncedStructures(const uint8_t *ep, uint32_t size) {
    // The "_DMI_" part (at 0x10 of "_SM_") counts the structures at its 0x0C.
    const quorvix::TableView v{ep, size};
    uint32_t at = 0;
    if (StartsWithAnchor(ep, size, "_SM_"))
        at = 0x1C;
    else if (StartsWithAnchor(ep, size, "_DMI_"))
        at = 0x0C;
    else
        return 0;
    return static_cast<uint16_t>(v.At(at) | (v.At(at + 1) << 8));
}

bool FindDmiAnchor(const uint8_t *area, uint32_t *offset) {
    for (uint32_t off = 0; off + kDmiEntryPointSize <= kBiosAreaSize; off += kAnchorStep) {
        if (std::memcmp(area + off, "_DMI_", 5) != 0) continue;
        *offset = off;
        return true;
    }
    return false;
}

bool ReadServiceBlob(const uint8_t *answer, uint32_t written, CapturedTable *out) {
    if (!answer || written < kRawHeaderSize) return false;
    const uint32_t length = quorvix::GetU32(answer + 4);
    const uint32_t present = written - kRawHeaderSize;
    *out = CapturedTable{answer + kRawHeaderSize, length < present ? length : present, length,
                         Bcd(answer[1], answer[2])};
    return true;
}

CaptureReading ReadCaptureFile(const uint8_t *bytes, uint32_t size) {
    if (!bytes || size == 0) return Reading(Capture::kUnknown, Unusable::kEmpty);
    const Capture kind = DetectCapture(bytes, size);
    CaptureReading r = Reading(kind, Unusable::kNone);
    CapturedTable blob;
    switch (kind) {
    case Capture::kDump: r = ReadDump(bytes, size); break;
    case Capture::kFlatImage: return ReadFlatImage(bytes, size);
    case Capture::kServiceBlob:
        ReadServiceBlob(bytes, size, &blob);
        r = WithTable(r, blob);
        break;
    case Capture::kBareTable: r = WithTable(r, CapturedTable{bytes, size, size, 0}); break;
    default: r.unusable = Unusable::kUnknown; break;
    }
    // A dump's own entry point holds anchors past 0; what it lacks is its table.
    if (r.unusable != Unusable::kNone && kind != Capture::kDump) r.stray_anchor = StrayAnchor(bytes, size);
    return r;
}

CaptureReading ReadSysfsCapture(const uint8_t *ep, uint32_t ep_size, const uint8_t *dmi, uint32_t dmi_size) {
    EntryPoint point;
    if (!ep || !ReadEntryPoint(ep, ep_size, &point)) return Reading(Capture::kSysfsFolder, Unusable::kUnknown);
    CaptureReading r = Reading(Capture::kSysfsFolder, Unusable::kNone);
    r.maximum = point.maximum;
    r.announced_structures = AnnouncedStructures(ep, ep_size);
    return WithTable(r, CapturedTable{dmi, dmi ? dmi_size : 0, point.announced, point.bcd_revision});
}

bool CutShort(const CaptureReading &reading) {
    const CapturedTable &t = reading.table;
    if (reading.unusable != Unusable::kNone) return false;
    if (!reading.maximum) return t.held < t.announced;
    const uint32_t length = t.held < t.announced ? t.held : t.announced;
    const quorvix::TableView view{t.table, length};
    uint32_t pos = 0;
    quorvix::StructureExtent s;
    while (quorvix::NextStructure(view, pos, &s)) {
        if (s.type == kEndOfTable) return false;
        pos = s.end;
    }
    for (; pos < length; ++pos)
        if (t.table[pos] != 0) return true;
    return false;
}

}  // namespace vexohwio
