#include "served_memory.h"

#include <cstring>

#include "decode/bytes.h"
#include "decode/extent.h"

namespace vexohwio {
namespace {

// A zeroed block of size bytes as a region at base; false when there is none.
bool AddRegion(const Heap &heap, uint32_t base, uint32_t size, ServedMemory *out) {
    auto *bytes = static_cast<uint8_t *>(heap.Allocate(size));
    if (!bytes) return false;
    std::memset(bytes, 0, size);
    // Counted only once the block exists, so Release after a failure sees just the regions that
    // were made.
    out->regions[out->count++] = Region{base, size, bytes};
    return true;
}

}  // namespace

// The range must lie within a single region; neighbouring regions are not joined. In a region at
// 0x1000 of size 0x200, physical 0x1180 fits with length 0x80 but not with 0x81.
const uint8_t *Find(const ServedMemory &memory, uint32_t physical, uint32_t length) {
    if (static_cast<uint64_t>(physical) + length > 0x100000000ull) return nullptr;
    for (uint32_t i = 0; i < memory.count; ++i) {
        const Region &r = memory.regions[i];
        // The base is compared first, because the unsigned subtraction below would wrap for a
        // lower address.
        if (physical < r.base || !r.bytes) continue;
        const uint64_t offset = physical - r.base;
        if (offset + length <= r.size) return r.bytes + offset;
    }
    return nullptr;
}

void Release(const Heap &heap, ServedMemory *memory) {
    for (uint32_t i = 0; i < memory->count; ++i) heap.Release(memory->regions[i].bytes);
    *memory = ServedMemory{};
}

LegacyTable CutForLegacyEntryPoint(const uint8_t *table, uint32_t length) {
    const quorvix::TableView view{table, length};
    uint32_t pos = 0;
    uint32_t structures = 0;
    uint32_t largest = 0;
    quorvix::StructureExtent s;
    while (quorvix::NextStructure(view, pos, &s)) {
        // Only a table over the limit is cut, and before the structure that would cross it, so no
        // structure is split.
        if (length > kLegacyTableLimit && s.end > kLegacyTableLimit) break;
        ++structures;
        // Structures at 0 to 0x20 and 0x20 to 0x50 give a count of 2 and a largest size of 0x30.
        if (s.end - s.pos > largest) largest = s.end - s.pos;
        pos = s.end;
    }
    LegacyTable out;
    // A table within the limit keeps its full length, even if the walk stopped before its end.
    out.length = length > kLegacyTableLimit ? pos : length;
    out.structures = static_cast<uint16_t>(structures < 0xFFFF ? structures : 0xFFFF);
    out.largest = static_cast<uint16_t>(largest < 0xFFFF ? largest : 0xFFFF);
    return out;
}

void MakeDmiEntryPoint(uint8_t out[kDmiEntryPointSize], uint16_t table_length, uint32_t table_address,
                       uint16_t structures, uint8_t bcd_revision) {
    std::memset(out, 0, kDmiEntryPointSize);
    std::memcpy(out, "_DMI_", 5);
    quorvix::PutU16(out, 6, table_length);
    quorvix::PutU32(out, 8, table_address);
    quorvix::PutU16(out, 12, structures);
    out[14] = bcd_revision;
    uint8_t sum = 0;
    for (uint32_t i = 0; i < kDmiEntryPointSize; ++i) sum = static_cast<uint8_t>(sum + out[i]);
    // Byte 5 was still 0 while summing, so this makes all bytes add up to 0 modulo 256: a sum of
    // 0x3C gives 0xC4.
    out[5] = static_cast<uint8_t>(0x100 - sum);
}

uint8_t BcdRevision(SmbiosVersion version) {
    constexpr uint8_t kHighestDigit = 9;
    const bool major_fits = version.major <= kHighestDigit;
    const uint8_t major = major_fits ? version.major : kHighestDigit;
    const uint8_t minor = major_fits && version.minor <= kHighestDigit ? version.minor : kHighestDigit;
    return static_cast<uint8_t>(major << 4 | minor);
}

void MakeSmEntryPoint(uint8_t out[kSmEntryPointSize], const LegacyTable &table, uint32_t table_address,
                      SmbiosVersion version) {
    constexpr uint32_t kDmiPart = 0x10;
    std::memset(out, 0, kSmEntryPointSize);
    std::memcpy(out, "_SM_", 4);
    out[5] = kSmEntryPointSize;
    out[6] = version.major;
    out[7] = version.minor;
    quorvix::PutU16(out, 8, table.largest);
    MakeDmiEntryPoint(out + kDmiPart, static_cast<uint16_t>(table.length), table_address, table.structures,
                      BcdRevision(version));
    // The "_DMI_" part sums to 0 already; the checksum covers all 0x1F bytes.
    uint8_t sum = 0;
    for (uint32_t i = 0; i < kDmiPart; ++i) sum = static_cast<uint8_t>(sum + out[i]);
    out[4] = static_cast<uint8_t>(0x100 - sum);
}

bool BuildTableView(const Heap &heap, const CapturedTable &captured, ServedMemory *out) {
    *out = ServedMemory{};
    const uint32_t length = captured.held < captured.announced ? captured.held : captured.announced;
    const LegacyTable cut = CutForLegacyEntryPoint(captured.table, length);
    const uint32_t pages = cut.length / kPageSize + 1;
    if (!AddRegion(heap, kBiosAreaBase, kBiosAreaSize, out) ||
        !AddRegion(heap, kServedTableBase, pages * kPageSize, out)) {
        Release(heap, out);
        return false;
    }
    MakeSmEntryPoint(out->regions[0].bytes, cut, kServedTableBase, captured.version);
    if (cut.length) std::memcpy(out->regions[1].bytes, captured.table, cut.length);
    return true;
}

void ServeFlatImage(uint8_t *image, uint32_t size, ServedMemory *out) {
    *out = ServedMemory{};
    // At base 0 a physical address equals the offset in the image. The block now belongs to *out
    // and is freed by Release.
    out->regions[out->count++] = Region{0, size, image};
}

}  // namespace vexohwio
