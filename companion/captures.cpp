#include "captures.h"

#include <cstring>

#include "decode/bytes.h"
#include "decode/extent.h"
#include "sources/raw_smbios.h"

namespace vexohwio {
namespace {

constexpr uint32_t kAnchorStep = 16;   // anchors lie on 16-byte boundaries
constexpr uint8_t kEndOfTable = 127;

constexpr uint32_t kLongestEntryPoint = 0x20;   // what dmidecode reads of one
constexpr uint32_t kSm3EntryPointSize = 0x18;

// Whether the n bytes of v from `from` sum to 0 (true when they are not all
// present); else *out notes which checksum (its byte at `at`) is wrong, the
// byte and the right one.
bool SumsToZero(const quorvix::TableView &v, uint32_t from, uint32_t n, uint32_t at, Checksum which,
                EntryPoint *out) {
    if (n > v.length || from > v.length - n) return true;
    uint8_t sum = 0;
    for (uint32_t i = from; i < from + n; ++i) sum = static_cast<uint8_t>(sum + v.At(i));
    if (sum == 0) return true;
    out->wrong = which;
    out->checksum_at = static_cast<uint8_t>(at);
    out->checksum = v.At(at);
    out->right = static_cast<uint8_t>(v.At(at) - sum);
    return false;
}

// The bytes an entry point's checksum (its byte at `at`) covers: its length
// byte, or its usual size where that byte leaves the checksum out or says
// more than any entry point holds.
uint32_t Covered(uint8_t length, uint32_t at, uint32_t usual) {
    return length > at && length <= kLongestEntryPoint ? length : usual;
}

SmbiosVersion FromBcd(uint8_t bcd) { return SmbiosVersion{static_cast<uint8_t>(bcd >> 4), static_cast<uint8_t>(bcd & 0x0F)}; }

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

// A reading refused for the entry point's checksum, which it names.
CaptureReading BadChecksum(CaptureReading r, const EntryPoint &ep) {
    r.unusable = Unusable::kBadChecksum;
    r.entry_point = ep;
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
    r.announced_structures = ep.structures;
    if (ep.wrong != Checksum::kRight) return BadChecksum(r, ep);
    if (ep.address < ep.size || ep.address > size) {
        r.unusable = Unusable::kTableOutside;
        r.table = CapturedTable{nullptr, 0, ep.announced, ep.version};
        return r;
    }
    const auto at = static_cast<uint32_t>(ep.address);
    return WithTable(r, CapturedTable{file + at, size - at, ep.announced, ep.version});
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
    r.announced_structures = ep.structures;
    r.table = CapturedTable{nullptr, 0, ep.announced, ep.version};
    if (ep.address + ep.announced > size) {
        r.unusable = Unusable::kTableBeyond;
        return r;
    }
    return WithTable(r, CapturedTable{image + ep.address, ep.announced, ep.announced, ep.version});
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
        // Its length at 6, its checksum at 5.
        *out = EntryPoint{u32(0x0C), true, u32(0x10) | (static_cast<uint64_t>(u32(0x14)) << 32), kSm3EntryPointSize,
                          SmbiosVersion{v.At(7), v.At(8)}, Checksum::kRight, 0, 0, 0, 0};
        SumsToZero(v, 0, Covered(v.At(6), 5, kSm3EntryPointSize), 5, Checksum::kSm3, out);
    } else if (StartsWithAnchor(ep, size, "_SM_")) {
        // SMBIOS 2: version at 6 and 7, its length at 5, its checksum at 4;
        // the "_DMI_" part at 0x10 (its checksum at 0x15) holds the length,
        // the address and the structure count.
        *out = EntryPoint{u16(0x16), false, u32(0x18), kSmEntryPointSize, SmbiosVersion{v.At(6), v.At(7)},
                          Checksum::kRight, 0, 0, 0, static_cast<uint16_t>(u16(0x1C))};
        if (SumsToZero(v, 0x10, kDmiEntryPointSize, 0x15, Checksum::kDmi, out))
            SumsToZero(v, 0, Covered(v.At(5), 4, kSmEntryPointSize), 4, Checksum::kSm, out);
    } else if (StartsWithAnchor(ep, size, "_DMI_")) {
        *out = EntryPoint{u16(6), false, u32(8), kDmiEntryPointSize, FromBcd(v.At(14)), Checksum::kRight, 0, 0, 0,
                          static_cast<uint16_t>(u16(0x0C))};
        SumsToZero(v, 0, kDmiEntryPointSize, 5, Checksum::kDmi, out);
    } else {
        return false;
    }
    return true;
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
    *out = CapturedTable{answer + kRawHeaderSize, quorvix::RawTableLength(answer, written),
                         quorvix::GetU32(answer + quorvix::kRawLengthOffset),
                         SmbiosVersion{answer[quorvix::kRawMajorOffset], answer[quorvix::kRawMinorOffset]}};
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
    case Capture::kBareTable: r = WithTable(r, CapturedTable{bytes, size, size, SmbiosVersion{0, 0}}); break;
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
    if (point.wrong != Checksum::kRight) return BadChecksum(r, point);
    r.maximum = point.maximum;
    r.announced_structures = point.structures;
    return WithTable(r, CapturedTable{dmi, dmi ? dmi_size : 0, point.announced, point.version});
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
